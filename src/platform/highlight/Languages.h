#pragma once
// The tokenizers of each family of languages (internal to the highlighting code).
#include "platform/highlight/Highlight.h"

namespace Highlight {
const Tokenizer* GenericTokenizerFor(int lng); // word-based languages
const Tokenizer* SqlTokenizer();
const Tokenizer* CobolTokenizer();
const Tokenizer* CssTokenizer();
const Tokenizer* IniTokenizer();
const Tokenizer* JsonTokenizer();
const Tokenizer* TexTokenizer();
const Tokenizer* HtmlTokenizer();
const Tokenizer* XmlTokenizer();
} // namespace Highlight
