// The section editor's page module. It runs in the application's own script
// world: the page's own scripts are switched off and never see the channel.
// The host (C++) calls the functions of window.murelo; the module tells the
// host about the user's edits and key state through the web channel.
(function () {
    'use strict';
    var host = null;
    var lastShift = false;
    var selectedEl = null; // element picked by a click (images, tables...)
    var generation = 0;    // which load the edits belong to
    var restOfLoad = null; // nodes of the last load not yet in the body
    var FIRST_NODES = 60, STEP_NODES = 150, STEP_MS = 40;
    var clickedEl = null;  // element of the last Ctrl+click
    var pendingMath = [];  // formulas waiting for their drawing
    var shownOf = new Map();  // picture addresses: stored -> shown (naming the file's version)
    var storedOf = new Map(); // and back: shown -> stored
    var PENDING_TABLE = 'mureloPendingTable';
    var lastParagraph = null;
    var pendingParagraph = null; // the one made after the data-table placeholder // the paragraph the last block insert made for the caret
    var caretFromLoad = false; // the caret is still where the load put it
    var MATH_DRAWING = 'murelo-math';

    var BLOCKS = ['P', 'DIV', 'H1', 'H2', 'H3', 'H4', 'H5', 'H6', 'LI', 'TD', 'TH', 'PRE', 'BLOCKQUOTE', 'SECTION',
                  'ARTICLE', 'HEADER', 'FOOTER', 'ASIDE', 'NAV', 'FIGURE', 'FIGCAPTION', 'ADDRESS', 'DD', 'DT',
                  'UL', 'OL', 'DL', 'TABLE', 'TR', 'TBODY', 'THEAD', 'TFOOT', 'CAPTION', 'CENTER', 'MAIN', 'HR'];

    function body() { return document.body; }
    // Figures, tables and lists (blocks.js, which runs first in this script).
    function blocks() { return window.mureloBlocks; }
    // The undo history of every change (history.js, which runs before this module).
    function history() { return window.mureloHistory; }
    var placeCaret = blocks().placeCaret;
    var caretElement = blocks().caretElement;

    // The first count nodes of a fragment, moved into a fragment of their own.
    function takeNodes(from, count) {
        var f = from.ownerDocument.createDocumentFragment();
        for (var n = 0; n < count && from.firstChild; n++) f.appendChild(from.firstChild);
        return f;
    }

    // Appends the next step of the load's remaining nodes: as many as are laid
    // out in about STEP_MS, so that the page paints and answers input between
    // steps. Timers do not run in a page whose own scripts are off: the host
    // asks for each step. Gives whether more is to come.
    function feedLoad() {
        if (!restOfLoad) return false;
        var start = performance.now();
        var count = STEP_NODES;
        for (;;) {
            var before = performance.now();
            body().appendChild(takeNodes(restOfLoad, count));
            void body().offsetHeight; // laid out within this step, not in the next frame
            if (!restOfLoad.firstChild) break;
            var now = performance.now();
            var left = STEP_MS - (now - start);
            if (left <= 0) break;
            var perNode = Math.max(now - before, 0.1) / count;
            count = Math.max(20, Math.floor(left / perNode));
        }
        if (!restOfLoad.firstChild) restOfLoad = null;
        return restOfLoad !== null;
    }

    // Puts what remains of the load into the body now: before anything reads
    // or changes the content, and before the user's first key, click or paste.
    function flushLoad() {
        if (!restOfLoad) return;
        var rest = restOfLoad;
        restOfLoad = null;
        body().appendChild(rest);
    }

    function notifyChanged() { if (host) host.contentChanged(generation); }


    function currentElement() {
        if (selectedEl && body().contains(selectedEl)) return selectedEl;
        return caretElement();
    }

    function isBlock(el) { return el && el.nodeType === 1 && BLOCKS.indexOf(el.tagName) >= 0; }

    // The nearest block element around the caret: the body when none.
    function blockElement() {
        var el = caretElement();
        while (el && el !== body() && !isBlock(el)) el = el.parentNode;
        return el;
    }

    function nearest(el, tag) {
        while (el && el !== body()) {
            if (el.tagName === tag) return el;
            el = el.parentNode;
        }
        return null;
    }

    function describe(el) {
        if (!el) return null;
        var m = showsPictures(el) ? storePictures(document.implementation.createHTMLDocument('').importNode(el, true)) : el;
        return { tag: el.tagName.toLowerCase(), id: el.id || '', cls: el.getAttribute('class') || '',
                 outer: m.outerHTML, inner: m.innerHTML, text: el.textContent };
    }


    // Whether the keys of blocks.js or of listings may act here.
    function inHandledBlock(el) {
        for (; el && el !== body(); el = el.parentNode) {
            if (/^(PRE|TR|TD|TH|LI)$/.test(el.tagName)) return true;
            if (el.tagName === 'DIV' && el.classList.contains('divImg')) return true;
        }
        return false;
    }

    function isLineBreak(n) { return n.nodeType === 1 && (n.tagName === 'BR' || isBlock(n)); }

    function isEmptyOfContent(el) {
        for (var n = el.firstChild; n; n = n.nextSibling) {
            if (n.nodeType === 3 && n.data.replace(/[\s\u00a0]/g, '') === '') continue;
            if (n.nodeType === 1 && n.tagName === 'BR') continue;
            if (n.nodeType === 8) continue;
            return false;
        }
        return true;
    }

    // The browser's list commands leave a list inside the paragraph it came
    // from (<p><ol>...</ol></p>), which is not valid HTML and is torn apart
    // when the section is read again. Each such list is moved out: what came
    // before it stays in the paragraph, what follows goes to a new one, and a
    // paragraph left empty goes away (its id passes to the list). The caret
    // stays where it was.
    function liftLists() {
        blocks().keepSelection(function () {
            var lists = body().querySelectorAll('p > ol, p > ul');
            for (var i = 0; i < lists.length; i++) {
                var list = lists[i], p = list.parentNode;
                if (!p || p.tagName !== 'P' || !p.parentNode) continue;
                var after = document.createElement('p');
                while (list.nextSibling) after.appendChild(list.nextSibling);
                while (after.firstChild && after.firstChild.nodeType === 1 && after.firstChild.tagName === 'BR')
                    after.removeChild(after.firstChild);
                while (list.previousSibling && list.previousSibling.nodeType === 1 && list.previousSibling.tagName === 'BR')
                    p.removeChild(list.previousSibling);
                p.parentNode.insertBefore(list, p.nextSibling);
                if (!isEmptyOfContent(after)) list.parentNode.insertBefore(after, list.nextSibling);
                if (isEmptyOfContent(p)) {
                    if (p.id && !list.id) list.id = p.id;
                    p.parentNode.removeChild(p);
                }
            }
        });
    }


    // ---- pictures: shown under an address that names their file's version ----
    // The host gives the address of each picture file as it is now; an image
    // of the page whose stored address has a newer one is pointed to it.
    function showPictures(root) {
        if (shownOf.size === 0) return;
        var imgs = root.querySelectorAll('img');
        for (var i = 0; i < imgs.length; i++) {
            var src = imgs[i].getAttribute('src');
            var want = shownOf.get(storedOf.has(src) ? storedOf.get(src) : src);
            if (want !== undefined && want !== src) imgs[i].setAttribute('src', want);
        }
    }

    function learnPictures(map) {
        Object.keys(map || {}).forEach(function (stored) {
            shownOf.set(stored, map[stored]);
            storedOf.set(map[stored], stored);
        });
    }

    // Whether el or an element inside it shows a picture under its shown address.
    function showsPictures(el) {
        if (storedOf.size === 0) return false;
        var imgs = el.tagName === 'IMG' ? [el] : el.querySelectorAll('img');
        for (var i = 0; i < imgs.length; i++) if (storedOf.has(imgs[i].getAttribute('src'))) return true;
        return false;
    }

    // The stored addresses back in a copy.
    function storePictures(root) {
        var imgs = root.tagName === 'IMG' ? [root] : root.querySelectorAll('img');
        for (var i = 0; i < imgs.length; i++) {
            var src = imgs[i].getAttribute('src');
            if (storedOf.has(src)) imgs[i].setAttribute('src', storedOf.get(src));
        }
        return root;
    }

    // ---- the stored text: the page's own additions never enter it --------
    // Formulas are drawn by a span after each math element (the math element
    // itself is hidden by the page's style); pictures carry their shown
    // address. Both are undone in the copy that is stored. The copy is made
    // in a document of its own: a copy in the page's document would start
    // loading every picture of the text again.
    function cleanCopy() {
        var copy = document.implementation.createHTMLDocument('').importNode(body(), true);
        withoutPageMarks(copy);
        // A parser drops the line end right after these start tags, and the
        // serialiser does not write it back: a block that begins with a blank
        // line would lose it at every save. One more line end keeps it.
        var blocks = copy.querySelectorAll('pre, textarea, listing');
        for (var b = 0; b < blocks.length; b++) {
            var first = blocks[b].firstChild;
            if (first && first.nodeType === 3 && first.data.charAt(0) === '\n') first.data = '\n' + first.data;
        }
        return copy;
    }

    // A copy without the drawings of formulas and with the stored picture addresses.
    function withoutPageMarks(copy) {
        var drawings = copy.querySelectorAll('span.' + MATH_DRAWING);
        for (var i = 0; i < drawings.length; i++) drawings[i].parentNode.removeChild(drawings[i]);
        var maths = copy.querySelectorAll('[data-murelo-drawn]');
        for (var k = 0; k < maths.length; k++) maths[k].removeAttribute('data-murelo-drawn');
        storePictures(copy);
        return copy;
    }

    // A block whose text begins with a line end (see cleanCopy).
    function leadingLineEnd() {
        var blocks = body().querySelectorAll('pre, textarea, listing');
        for (var b = 0; b < blocks.length; b++) {
            var first = blocks[b].firstChild;
            if (first && first.nodeType === 3 && first.data.charAt(0) === '\n') return true;
        }
        return false;
    }

    function needsCleaning() {
        if (body().querySelector('span.' + MATH_DRAWING + ',[data-murelo-drawn]')) return true;
        if (showsPictures(body())) return true;
        return leadingLineEnd();
    }

    function isMathDrawing(n) { return n && n.nodeType === 1 && n.tagName === 'SPAN' && n.classList.contains(MATH_DRAWING); }
    function isMath(n) { return n && n.nodeType === 1 && n.localName === 'math'; }

    // A drawing whose formula is gone goes too, and so does a formula whose
    // drawing the user deleted (the drawing is all the user sees of it).
    function syncFormulas() {
        var changed = false;
        var drawings = body().querySelectorAll('span.' + MATH_DRAWING);
        for (var i = 0; i < drawings.length; i++) {
            var d = drawings[i];
            if (isMath(d.previousSibling)) continue;
            // Text typed between a formula and its drawing goes after the
            // drawing: the formula is kept, and so is the text.
            var m = d.previousSibling;
            while (m && !isMath(m) && !isMathDrawing(m) && (m.nodeType === 3 || !isBlock(m))) m = m.previousSibling;
            if (isMath(m) && m.getAttribute('data-murelo-drawn') === '1' && !isMathDrawing(m.nextSibling)) {
                var sel = document.getSelection();
                var r = sel && sel.rangeCount ? sel.getRangeAt(0) : null;
                var saved = r ? [r.startContainer, r.startOffset] : null;
                m.parentNode.insertBefore(d, m.nextSibling);
                if (saved && body().contains(saved[0])) placeCaret(saved[0], saved[1]);
                continue;
            }
            d.parentNode.removeChild(d);
            changed = true;
        }
        var maths = body().getElementsByTagName('math');
        for (var k = maths.length - 1; k >= 0; k--) {
            var m = maths[k];
            if (m.getAttribute('data-murelo-drawn') === '1' && !isMathDrawing(m.nextSibling)) {
                m.parentNode.removeChild(m);
                changed = true;
            }
        }
        return changed;
    }

    // Whether the caret is inside the formula or right after it (where its
    // drawing goes): typing there would land between the two.
    function caretRightAfter(m) {
        var sel = document.getSelection();
        if (!sel || sel.rangeCount === 0 || !sel.isCollapsed) return false;
        var r = sel.getRangeAt(0);
        if (m.contains(r.startContainer)) return true;
        if (r.startContainer === m.parentNode)
            return r.startOffset === Array.prototype.indexOf.call(m.parentNode.childNodes, m) + 1;
        return r.startContainer === m.nextSibling && r.startOffset === 0;
    }

    function mathOf(el) {
        var n = el;
        while (n && n !== body()) {
            if (isMathDrawing(n)) return isMath(n.previousSibling) ? n.previousSibling : null;
            if (isMath(n)) return n;
            n = n.parentNode;
        }
        return null;
    }

    // The embedded item a Ctrl+click inside it stands for: a listing or a
    // table of ours wherever in it the click lands (a span of the
    // highlighting, a cell, the caption row), a figure's picture from its
    // caption too. The innermost item wins (a listing inside a table's cell).
    function itemOf(el) {
        for (var n = el; n && n !== body(); n = n.parentNode) {
            if (n.nodeType !== 1) continue;
            if (n.tagName === 'IMG' && n.id) return n;
            if (n.tagName === 'PRE' && /^PCO\d/.test(n.id)) return n;
            if (n.tagName === 'TABLE' && /^Tb[nd]\d/.test(n.id)) return n;
            if (n.tagName === 'DIV' && n.classList.contains('divImg')) return n.querySelector('img[id]');
        }
        return null;
    }

    function describeFull(el) {
        var d = describe(el);
        if (!d) return null;
        d.src = el.getAttribute('src') || '';
        if (storedOf.has(d.src)) d.src = storedOf.get(d.src);
        d.style = el.getAttribute('style') || '';
        if (el.tagName === 'TABLE') {
            d.rows = el.rows.length;
            d.cols = el.rows.length ? el.rows[0].cells.length : 0;
        }
        if (isMath(el)) d.outer = mathText(el);
        return d;
    }

    // The stored markup of a formula (the page's own marks left out).
    function mathText(m) {
        var c = m.cloneNode(true);
        c.removeAttribute('data-murelo-drawn');
        return c.outerHTML;
    }

    // Puts markup at the caret. Block content (figures, tables, listings)
    // never lands inside a paragraph or heading: the block is split at the
    // caret and the content goes between its halves; a half left empty goes.
    function insertAtCaret(html) {
        var sel = document.getSelection();
        if (sel && sel.rangeCount === 0 && selectedEl && selectedEl !== body() && body().contains(selectedEl)) {
            // A picked picture without a caret: after its block.
            var top = selectedEl;
            while (top.parentNode !== body()) top = top.parentNode;
            var r0 = document.createRange();
            r0.setStartAfter(top);
            r0.collapse(true);
            sel.addRange(r0);
        }
        if (!sel || sel.rangeCount === 0) return null;
        var range = sel.getRangeAt(0);
        if (!body().contains(range.startContainer) && range.startContainer !== body()) return null;
        var t = document.createElement('template');
        t.innerHTML = html;
        var frag = t.content;
        var nodes = Array.prototype.slice.call(frag.childNodes);
        var hasBlock = nodes.some(function (n) { return isBlock(n); });
        var pre = listingOf(caretElement());
        // Never inside a formula (whose markup shows while it is not drawn
        // yet): after it and its drawing.
        var math = mathOf(caretElement());
        if (math && math.parentNode) {
            var after = isMathDrawing(math.nextSibling) ? math.nextSibling : math;
            range = document.createRange();
            range.setStartAfter(after);
            range.collapse(true);
            sel.removeAllRanges();
            sel.addRange(range);
        }
        if (!pre) range.deleteContents();
        var b = blockElement();
        if (pre && pre.parentNode) {
            // Never inside a listing: after it, inline content in a paragraph
            // of its own. The listing keeps all its text.
            if (!hasBlock) {
                var p = document.createElement('p');
                p.appendChild(frag);
                nodes = [p];
                frag = p;
            }
            pre.parentNode.insertBefore(frag, pre.nextSibling);
        } else if (hasBlock && b && b !== body() && /^(P|H[1-6])$/.test(b.tagName)) {
            var tail = document.createRange();
            tail.setStart(range.startContainer, range.startOffset);
            tail.setEnd(b, b.childNodes.length);
            var after = b.cloneNode(false);
            after.removeAttribute('id');
            after.appendChild(tail.extractContents());
            b.parentNode.insertBefore(frag, b.nextSibling);
            var last = nodes[nodes.length - 1];
            if (!isEmptyOfContent(after)) last.parentNode.insertBefore(after, last.nextSibling);
            if (isEmptyOfContent(b) && !b.id) b.parentNode.removeChild(b);
        } else {
            range.insertNode(frag);
        }
        var end = nodes[nodes.length - 1];
        if (pre && !hasBlock && end && end.parentNode) {
            placeCaret(end, end.childNodes.length);
        } else if (hasBlock && end && end.parentNode) {
            // What is typed next goes after the block, in a paragraph.
            var lastBlock = end;
            for (var nb = nodes.length - 1; nb >= 0; nb--)
                if (isBlock(nodes[nb]) && nodes[nb].parentNode) { lastBlock = nodes[nb]; break; }
            lastParagraph = blocks().continueAfter(lastBlock);
        } else if (end && end.parentNode) {
            var r = document.createRange();
            r.setStartAfter(end);
            r.collapse(true);
            sel.removeAllRanges();
            sel.addRange(r);
        }
        return nodes;
    }

    // ---- code listings ----------------------------------------------------
    // A listing (<pre>) keeps its lines: Enter adds a line inside it; Enter on
    // its empty last line, or the down arrow on its last line with nothing
    // editable after it, leaves it for a new paragraph after it.
    function listingOf(el) { return nearest(el, 'PRE'); }

    // The listing's text before and after the caret.
    function listingSides(pre) {
        var sel = document.getSelection();
        var r = sel.getRangeAt(0);
        var before = document.createRange();
        before.setStart(pre, 0);
        before.setEnd(r.startContainer, r.startOffset);
        var after = document.createRange();
        after.setStart(r.endContainer, r.endOffset);
        after.setEnd(pre, pre.childNodes.length);
        return { before: before.toString(), after: after.toString(), afterRange: after };
    }

    // Drops the line breaks (and empty text) at the end of a listing.
    function trimListingEnd(pre) {
        for (;;) {
            var n = pre.lastChild;
            while (n && n.nodeType === 1 && n.tagName !== 'BR' && n.lastChild) n = n.lastChild;
            if (!n || n === pre) return;
            if (n.nodeType === 1 && n.tagName === 'BR') { n.parentNode.removeChild(n); continue; }
            if (n.nodeType === 3) {
                var t = n.data.replace(/\n+$/, '');
                if (t === n.data && t !== '') return;
                if (t === '') { n.parentNode.removeChild(n); continue; }
                n.data = t;
                return;
            }
            if (n.nodeType === 1 && !n.firstChild && n.parentNode) { n.parentNode.removeChild(n); continue; }
            return;
        }
    }

    // A new empty paragraph after the listing, with the caret in it.
    function paragraphAfter(pre) { return blocks().paragraphAfter(pre); }

    var TEXT_BLOCKS = ['P', 'H1', 'H2', 'H3', 'H4', 'H5', 'H6', 'UL', 'OL', 'DL', 'BLOCKQUOTE', 'ADDRESS'];

    // Handles Enter and the down arrow inside a listing; true when done here.
    function listingKey(e) {
        if (api.isReadOnly() || e.ctrlKey || e.altKey || e.metaKey) return false;
        var enter = e.key === 'Enter' && !e.shiftKey, down = e.key === 'ArrowDown' && !e.shiftKey;
        if (!enter && !down) return false;
        var sel = document.getSelection();
        if (!sel || sel.rangeCount === 0) return false;
        var pre = listingOf(caretElement());
        if (!pre || !pre.parentNode) return false;
        var sides = listingSides(pre);
        var atEnd = sides.after.replace(/\n+$/, '') === '';
        if (enter) {
            if (sel.isCollapsed && atEnd && (sides.before === '' || /\n$/.test(sides.before))) {
                sides.afterRange.deleteContents();
                trimListingEnd(pre);
                paragraphAfter(pre);
            } else {
                // A line of its own, never a second listing.
                document.execCommand('insertLineBreak');
            }
            return true;
        }
        if (sides.after.replace(/\n+$/, '').indexOf('\n') >= 0) return false;
        var next = pre.nextElementSibling;
        while (next && isMathDrawing(next)) next = next.nextElementSibling;
        if (next && TEXT_BLOCKS.indexOf(next.tagName) >= 0) return false;
        paragraphAfter(pre);
        return true;
    }

    function nearestLink() {
        var el = caretElement();
        return nearest(el, 'A');
    }

    var api = {
        // Puts the loaded text into the body; a load is never a user edit.
        // The text is parsed in a document of its own that shows nothing and
        // runs nothing (no scripts, no handlers, no image loads), exactly as
        // the body's innerHTML would parse it. The first nodes go into the
        // body at once, so the start of the text shows without laying out
        // the whole of a large one; the rest follows in steps between frames
        // (see feedLoad), or at once as soon as anything needs the whole text.
        // Gives whether part of the text is still to come.
        load: function (html, readOnly, caretTop, gen, pictures) {
            generation = gen;
            history().clear();
            window.mureloPasted.clear();
            selectedEl = null;
            clickedEl = null;
            pendingMath = [];
            restOfLoad = null;
            var b = body();
            // The old text goes first: switching editing off over all of it
            // would restyle every element of it.
            b.replaceChildren();
            b.setAttribute('contenteditable', 'false');
            var inert = document.implementation.createHTMLDocument('');
            inert.body.innerHTML = html;
            learnPictures(pictures);
            showPictures(inert.body);
            var rest = inert.createDocumentFragment();
            while (inert.body.firstChild) rest.appendChild(inert.body.firstChild);
            b.replaceChildren(takeNodes(rest, FIRST_NODES));
            // Wherever the caret goes now, the user has not placed it.
            caretFromLoad = true;
            api.setReadOnly(readOnly);
            if (caretTop) api.caretToTop();
            if (rest.firstChild) restOfLoad = rest;
            return restOfLoad !== null;
        },
        // Completes the last load now (the host does so before evaluating anything).
        flushLoad: function () { flushLoad(); return true; },
        // Whether part of the last load is still to come into the body.
        loadPending: function () { return restOfLoad !== null; },
        // The next step of load gen, if it is still the last one; whether more is to come.
        feedLoad: function (gen) { return gen === generation && feedLoad(); },
        setReadOnly: function (ro) {
            body().setAttribute('contenteditable', ro ? 'false' : 'true');
            return true;
        },
        isReadOnly: function () { return body().getAttribute('contenteditable') !== 'true'; },
        caretToTop: function () {
            placeCaret(body(), 0);
            caretFromLoad = true;
            window.scrollTo(0, 0);
            return true;
        },
        // Without drawings or pictures shown again the body is its own stored text.
        html: function () { return needsCleaning() ? cleanCopy().innerHTML : body().innerHTML; },
        setStyles: function (css) {
            document.getElementById('murelo-project-css').textContent = css;
            return true;
        },
        currentElement: function () { return describe(currentElement()); },
        blockElement: function () { return describe(blockElement()); },
        // A caret still where the load put it was never placed by the user:
        // nothing is inserted there (it would land at the top of the text).
        hasCurrentElement: function () {
            var sel = document.getSelection();
            if (caretFromLoad && !selectedEl && sel && sel.rangeCount && sel.isCollapsed &&
                sel.getRangeAt(0).startContainer === body() && sel.getRangeAt(0).startOffset === 0)
                return false;
            return currentElement() !== null;
        },

        // Gives the caret's block the tag and id; see the callers for the rules.
        applyBlockTag: function (tag, id) {
            var b = blockElement();
            tag = tag.toUpperCase();
            if (!b) return false;
            if (b === body()) {
                // Text straight in the body: wrap the caret's line.
                var sel = document.getSelection();
                var start = sel.getRangeAt(0).startContainer;
                if (start === body()) start = body().childNodes[sel.getRangeAt(0).startOffset] || body().lastChild;
                if (!start) return false;
                while (start.parentNode !== body()) start = start.parentNode;
                if (isLineBreak(start)) return false;
                var first = start, last = start;
                while (first.previousSibling && !isLineBreak(first.previousSibling)) first = first.previousSibling;
                while (last.nextSibling && !isLineBreak(last.nextSibling)) last = last.nextSibling;
                var wrap = document.createElement(tag);
                wrap.id = id;
                body().insertBefore(wrap, first);
                var cur = first;
                while (cur) {
                    var next = cur === last ? null : cur.nextSibling;
                    wrap.appendChild(cur);
                    cur = next;
                }
                placeCaret(wrap, 0);
                return true;
            }
            if (b.tagName === 'TD' || b.tagName === 'TH') return false;
            if (b.tagName !== tag) {
                var nb = document.createElement(tag);
                for (var i = 0; i < b.attributes.length; i++) nb.setAttribute(b.attributes[i].name, b.attributes[i].value);
                while (b.firstChild) nb.appendChild(b.firstChild);
                nb.id = id;
                b.parentNode.replaceChild(nb, b);
                placeCaret(nb, 0);
                return true;
            }
            if (b.id === id) return false;
            b.id = id;
            return true;
        },
        // Adds or removes a class on the caret's block element.
        toggleBlockClass: function (cls) {
            var b = blockElement();
            if (!b || b === body() || !cls) return false;
            b.classList.toggle(cls);
            if (b.getAttribute('class') === '') b.removeAttribute('class');
            return true;
        },
        // The span, b, i and u elements around the caret, nearest first.
        inlineStyleElements: function () {
            var el = caretElement(), out = [];
            ['SPAN', 'B', 'I', 'U'].forEach(function (t) {
                var e = nearest(el, t);
                if (e) out.push(describe(e));
            });
            return out;
        },
        // Replaces the nearest span, b, i and u around the caret by their plain
        // text. Only those elements change; their text is never read as markup.
        unwrapInlineStyles: function () {
            var el = caretElement(), found = [];
            ['SPAN', 'B', 'I', 'U'].forEach(function (t) {
                var e = nearest(el, t);
                if (e && found.indexOf(e) < 0) found.push(e);
            });
            // Innermost first, so an outer element keeps its position in the tree.
            found.sort(function (a, b) { return a.contains(b) ? 1 : (b.contains(a) ? -1 : 0); });
            var last = null;
            found.forEach(function (e) {
                if (!e.parentNode) return;
                var t = document.createTextNode(e.textContent);
                e.parentNode.replaceChild(t, e);
                last = t;
            });
            if (last && last.parentNode) placeCaret(last, 0);
            return found.length;
        },
        // Clears the inline style of the cell holding the caret.
        clearCellStyle: function () {
            var el = caretElement();
            var c = nearest(el, 'TD') || nearest(el, 'TH');
            if (!c) return null;
            c.removeAttribute('style');
            return describe(c);
        },
        cleanStyle: function () { return document.execCommand('removeFormat', false, null); },
        // Deletes the picked element (or the caret's element) unless it is the
        // body. What it leaves stays sound: a figure's picture or caption
        // takes the whole figure with it (no caption without its picture), a
        // formula its drawing, and a table cell is emptied rather than
        // removed, so that the row's other cells keep their columns.
        deleteSelected: function () {
            var el = currentElement();
            if (!el || el === body() || el === document.documentElement) return false;
            el = mathOf(el) || el;
            var fig = nearest(el, 'DIV');
            while (fig && !fig.classList.contains('divImg')) fig = nearest(fig.parentNode, 'DIV');
            if (fig && (el === fig || el.tagName === 'IMG' || el.classList.contains('footImg') ||
                        el.querySelector('img')))
                el = fig;
            selectedEl = null;
            if (el.tagName === 'TD' || el.tagName === 'TH') {
                if (el.innerHTML === '&nbsp;') return false;
                el.innerHTML = '&nbsp;';
                placeCaret(el, 0);
                return true;
            }
            if (isMath(el) && isMathDrawing(el.nextSibling)) el.parentNode.removeChild(el.nextSibling);
            el.parentNode.removeChild(el);
            // Nothing left but blanks (or one bare line break): the empty section's paragraph.
            var kids = body().childNodes;
            var empty = Array.prototype.every.call(kids, function (n) {
                return n.nodeType === 3 && /^[ \t\n\r\f]*$/.test(n.data);
            }) || (kids.length === 1 && kids[0].nodeName === 'BR' && !kids[0].attributes.length);
            if (empty) body().innerHTML = '<p>&nbsp;</p>';
            return true;
        },
        insertHtml: function (html) {
            if (api.isReadOnly()) return false;
            body().focus();
            return document.execCommand('insertHTML', false, html);
        },
        insertText: function (text) {
            if (api.isReadOnly()) return false;
            body().focus();
            return document.execCommand('insertText', false, text.replace(/\r\n?/g, '\n'));
        },
        exec: function (cmd, value) {
            if (api.isReadOnly()) return false;
            body().focus();
            if (cmd === 'indent' || cmd === 'outdent') {
                // In a list the item becomes a sub-item of the one before it,
                // or goes back to its parent's level.
                var nested = blocks().indentItems(cmd === 'outdent');
                if (nested) return true;
                if (nested === false && cmd === 'indent') return false;
            }
            var done = document.execCommand(cmd, false, value === undefined ? null : value);
            if (done && (cmd === 'insertOrderedList' || cmd === 'insertUnorderedList')) liftLists();
            return done;
        },

        // ---- embedded items -------------------------------------------------
        elementById: function (id) { return describeFull(document.getElementById(id)); },
        setTextById: function (id, text) {
            var el = document.getElementById(id);
            if (!el || !body().contains(el)) return false;
            el.textContent = text;
            return true;
        },
        clicked: function () { return clickedEl && body().contains(clickedEl) ? describeFull(clickedEl) : null; },
        setClickedAttr: function (name, value) {
            if (!clickedEl || !body().contains(clickedEl)) return false;
            clickedEl.setAttribute(name, value);
            return true;
        },
        // The clicked item's attribute (name "" for none) and a text of its
        // own by id (its caption; id "" for none), changed as one step. An
        // attribute that already holds the value, as stored, is left alone.
        updateClicked: function (name, value, textId, text) {
            if (!clickedEl || !body().contains(clickedEl)) return false;
            var changed = false;
            if (name) {
                var now = clickedEl.getAttribute(name);
                if (now !== value && !(storedOf.has(now) && storedOf.get(now) === value)) {
                    clickedEl.setAttribute(name, value);
                    changed = true;
                }
            }
            var el = textId ? document.getElementById(textId) : null;
            if (el && body().contains(el) && el.textContent !== text) {
                el.textContent = text;
                changed = true;
            }
            return changed;
        },
        // The text a clicked listing shows, line by line, blanks as blanks.
        clickedListingText: function () {
            if (!clickedEl || !body().contains(clickedEl) || clickedEl.tagName !== 'PRE') return '';
            var out = '';
            (function walk(n) {
                for (var c = n.firstChild; c; c = c.nextSibling) {
                    if (c.nodeType === 3) out += c.data;
                    else if (c.nodeType === 1 && c.tagName === 'BR') out += '\n';
                    else if (c.nodeType === 1 && !isMathDrawing(c)) walk(c);
                }
            })(clickedEl);
            return out.replace(/\u00a0/g, ' ').replace(/\r\n?/g, '\n').replace(/^\n+|\n+$/g, '');
        },
        // After its dialog the keys go on at the clicked item: the caret
        // stays where the click put it while that is in the item, else goes
        // to the item's start (after a picture or formula).
        focusClicked: function () {
            var el = clickedEl && body().contains(clickedEl) ? clickedEl : null;
            var sel = document.getSelection();
            if (el && sel) {
                var r = sel.rangeCount ? sel.getRangeAt(0) : null;
                if (!r || !el.contains(r.startContainer)) {
                    if (el.tagName === 'IMG' || isMath(el)) {
                        var nr = document.createRange();
                        nr.setStartAfter(isMath(el) && isMathDrawing(el.nextSibling) ? el.nextSibling : el);
                        nr.collapse(true);
                        sel.removeAllRanges();
                        sel.addRange(nr);
                    } else {
                        placeCaret((el.tagName === 'TABLE' && el.querySelector('td, th')) || el, 0);
                    }
                }
            }
            body().focus({ preventScroll: true });
            return !!el;
        },
        setClickedInner: function (html) {
            if (!clickedEl || !body().contains(clickedEl)) return false;
            clickedEl.innerHTML = html;
            return true;
        },
        replaceClicked: function (html) {
            if (!clickedEl || !body().contains(clickedEl)) return false;
            var t = document.createElement('template');
            t.innerHTML = html;
            var first = t.content.firstElementChild;
            var drawing = isMath(clickedEl) && isMathDrawing(clickedEl.nextSibling) ? clickedEl.nextSibling : null;
            if (drawing) drawing.parentNode.removeChild(drawing);
            clickedEl.parentNode.replaceChild(t.content, clickedEl);
            clickedEl = first;
            return true;
        },
        // Markup at the caret (see insertAtCaret).
        insertBlock: function (html) {
            if (api.isReadOnly()) return false;
            body().focus();
            return insertAtCaret(html) !== null;
        },
        // A new plain table at the caret, put in as every block is (see
        // insertAtCaret): the caret's line is split there and keeps its text.
        insertPlainTable: function (id, style, inner) {
            if (api.isReadOnly() || !api.canInsertPlainTable()) return false;
            var t = document.createElement('table');
            t.id = id;
            t.setAttribute('class', id);
            t.setAttribute('style', style);
            t.innerHTML = inner;
            body().focus();
            return insertAtCaret(t.outerHTML) !== null;
        },
        canInsertPlainTable: function () {
            var b = blockElement();
            if (!b || b === body()) return !!b;
            var disp = getComputedStyle(b).display;
            return disp !== 'table-row' && disp !== 'table-row-group';
        },
        // Moves the caret by n characters (back when negative).
        moveCaret: function (n) {
            var sel = document.getSelection();
            if (!sel || !sel.modify) return false;
            for (var i = 0; i < Math.abs(n); i++) sel.modify('move', n < 0 ? 'backward' : 'forward', 'character');
            return true;
        },
        insertPendingTable: function () {
            lastParagraph = null;
            var done = api.insertBlock('<table id="' + PENDING_TABLE + '"><tr><td>&nbsp;</td></tr></table>');
            pendingParagraph = lastParagraph;
            return done;
        },
        replacePendingTable: function (html) {
            var el = document.getElementById(PENDING_TABLE);
            if (!el) return false;
            var t = document.createElement('template');
            t.innerHTML = html;
            var last = t.content.lastChild;
            el.parentNode.replaceChild(t.content, el);
            pendingParagraph = null;
            if (last && last.parentNode) blocks().continueAfter(last);
            return true;
        },
        // Cancelled: the placeholder goes, and so does the paragraph made for
        // the caret after it while nothing was typed there.
        removePendingTable: function () {
            var el = document.getElementById(PENDING_TABLE);
            if (!el) return false;
            var p = pendingParagraph;
            pendingParagraph = null;
            if (p && p.parentNode && p.previousSibling === el && isEmptyOfContent(p)) p.parentNode.removeChild(p);
            el.parentNode.removeChild(el);
            history().dropIfUnchanged();
            return true;
        },
        // ---- links ---------------------------------------------------------
        linkInfo: function () {
            var a = nearestLink();
            if (!a) return null;
            return { href: a.getAttribute('href') || '', title: a.getAttribute('title') || '',
                     target: a.getAttribute('target') || '' };
        },
        setLinkHref: function (href) {
            var a = nearestLink();
            if (!a) return false;
            a.setAttribute('href', href);
            return true;
        },
        // No link around the caret: a picked image is wrapped; else the
        // selection becomes the link's text; with nothing selected a new link
        // is put at the caret, its text the given one (the target's title)
        // or else the address itself.
        addLink: function (href, text) {
            if (api.isReadOnly()) return false;
            var sel = document.getSelection();
            var img = selectedEl && selectedEl.tagName === 'IMG' && body().contains(selectedEl) ? selectedEl : null;
            if (img && (!sel || sel.isCollapsed)) {
                var w = document.createElement('a');
                w.setAttribute('href', href);
                img.parentNode.replaceChild(w, img);
                w.appendChild(img);
                return true;
            }
            body().focus();
            if (sel && sel.rangeCount && !sel.isCollapsed) return document.execCommand('createLink', false, href);
            var a = document.createElement('a');
            a.setAttribute('href', href);
            a.textContent = text || href;
            return insertAtCaret(a.outerHTML) !== null;
        },
        unlink: function () {
            var a = nearestLink();
            if (!a) return false;
            var span = document.createElement('span');
            for (var i = 0; i < a.attributes.length; i++)
                if (a.attributes[i].name !== 'href') span.setAttribute(a.attributes[i].name, a.attributes[i].value);
            while (a.firstChild) span.appendChild(a.firstChild);
            a.parentNode.replaceChild(span, a);
            return true;
        },
        // ---- formulas ------------------------------------------------------
        // The formulas still to be drawn: their stored markup.
        formulaSources: function () {
            syncFormulas();
            pendingMath = [];
            var maths = body().getElementsByTagName('math'), out = [];
            for (var i = 0; i < maths.length; i++) {
                if (isMathDrawing(maths[i].nextSibling)) continue;
                pendingMath.push(maths[i]);
                out.push(mathText(maths[i]));
            }
            return out;
        },
        // Drawings (SVG markup) of the formulas formulaSources gave, in order;
        // an empty one leaves its formula as it is. With sources (the
        // formulas' stored markup, in the same order) each drawing goes to
        // every formula of that markup still without one, whatever was asked
        // for in between.
        showFormulas: function (svgs, sources) {
            var targets = pendingMath, drawings = svgs;
            if (sources) {
                var bySource = {};
                for (var s = 0; s < sources.length && s < svgs.length; s++)
                    if (svgs[s]) bySource[sources[s]] = svgs[s];
                targets = [];
                drawings = [];
                var all = body().getElementsByTagName('math');
                for (var a = 0; a < all.length; a++) {
                    if (isMathDrawing(all[a].nextSibling)) continue;
                    var svg = bySource[mathText(all[a])];
                    if (!svg) continue;
                    targets.push(all[a]);
                    drawings.push(svg);
                }
            }
            for (var i = 0; i < targets.length && i < drawings.length; i++) {
                var m = targets[i];
                svgs = drawings;
                if (!svgs[i] || !body().contains(m)) continue;
                var d = document.createElement('span');
                d.className = MATH_DRAWING;
                d.setAttribute('contenteditable', 'false');
                // Parsed as XML, so that prefixed links (xlink:href under any
                // prefix) keep their namespace; HTML parsing would drop them
                // and the glyphs would be drawn blank.
                var parsed = new DOMParser().parseFromString(svgs[i], 'image/svg+xml');
                if (parsed.documentElement && parsed.documentElement.namespaceURI === 'http://www.w3.org/2000/svg' &&
                    !parsed.getElementsByTagName('parsererror').length)
                    d.appendChild(document.importNode(parsed.documentElement, true));
                else
                    d.innerHTML = svgs[i];
                m.setAttribute('data-murelo-drawn', '1');
                var caretAtFormula = caretRightAfter(m);
                m.parentNode.insertBefore(d, m.nextSibling);
                if (caretAtFormula) placeCaret(d.parentNode, Array.prototype.indexOf.call(d.parentNode.childNodes, d) + 1);
            }
            pendingMath = [];
            return true;
        },
        // A pasted item's new number and picture (see pasted.js).
        renamePasted: function (token, n, src) { return window.mureloPasted.rename(token, n, src); },
        // Newer addresses of pictures ({stored: shown}), shown at once.
        pictures: function (map) {
            learnPictures(map);
            showPictures(body());
            return true;
        },
        stripMarkup: function (html) {
            // Delete every "<...>" run, then read the entities as text.
            var s = html, lt, gt;
            while ((lt = s.indexOf('<')) >= 0 && (gt = s.indexOf('>', lt)) >= 0) s = s.slice(0, lt) + s.slice(gt + 1);
            var t = document.createElement('textarea');
            t.innerHTML = s;
            return t.value.replace(/\r\n?/g, '\n');
        }
    };

    // The operations that change the text (the continuations of a data-table
    // insert, replacePendingTable and removePendingTable, belong to the step
    // of insertPendingTable; renamePasted to the paste it follows).
    var CHANGES = ['applyBlockTag', 'toggleBlockClass', 'unwrapInlineStyles', 'clearCellStyle', 'cleanStyle',
                   'deleteSelected', 'insertHtml', 'insertText', 'exec', 'setTextById', 'setClickedAttr', 'updateClicked',
                   'setClickedInner', 'replaceClicked', 'insertBlock', 'insertPlainTable', 'insertPendingTable',
                   'setLinkHref', 'addLink', 'unlink'];
    history().hooks.flush = flushLoad;
    var pasteHooks = window.mureloPasted.hooks;
    pasteHooks.insert = function (html) {
        flushLoad();
        var done = insertAtCaret(html) !== null;
        showPictures(body());
        if (done) notifyChanged();
        return done;
    };
    pasteHooks.insertInline = function (html) {
        flushLoad();
        var done = document.execCommand('insertHTML', false, html);
        showPictures(body());
        if (done) notifyChanged();
        return done;
    };
    pasteHooks.flush = flushLoad;
    pasteHooks.clean = withoutPageMarks;
    pasteHooks.editable = function () { return !api.isReadOnly(); };
    pasteHooks.plain = function () { return lastShift; };
    pasteHooks.history = history;
    pasteHooks.report = reportPasted;
    pasteHooks.changed = notifyChanged;
    pasteHooks.picked = function () { return selectedEl && body().contains(selectedEl) ? selectedEl : null; };
    history().hooks.editable = function () { return !api.isReadOnly(); };
    history().hooks.changed = function () { notifyChanged(); };
    // Nodes of the text before an undo are gone: nothing may point at them.
    history().hooks.afterRestore = function () {
        selectedEl = null;
        clickedEl = null;
        pendingMath = [];
        lastParagraph = null;
        pendingParagraph = null;
        caretFromLoad = false;
        showPictures(body());
    };

    // Every operation but those of loading, read-only state, caret-to-top and
    // styles works on the whole text.
    Object.keys(api).forEach(function (k) {
        if (['load', 'flushLoad', 'loadPending', 'feedLoad', 'setReadOnly', 'isReadOnly', 'caretToTop',
             'setStyles', 'stripMarkup'].indexOf(k) >= 0) return;
        var f = api[k];
        // A change of the text is one step of the undo history.
        var change = CHANGES.indexOf(k) >= 0;
        // Pictures put in by an operation show as their files are now.
        api[k] = function () {
            flushLoad();
            var args = arguments;
            var r = change ? history().command(function () { return f.apply(api, args); }) : f.apply(api, args);
            showPictures(body());
            return r;
        };
    });
    ['keydown', 'mousedown', 'paste', 'cut', 'drop', 'beforeinput', 'copy'].forEach(function (type) {
        document.addEventListener(type, flushLoad, true);
    });

    window.murelo = api;
    document.execCommand('defaultParagraphSeparator', false, 'p');

    document.addEventListener('keydown', function (e) {
        lastShift = e.shiftKey;
        if (e.defaultPrevented || e.isComposing) return;
        if (e.key !== 'Shift' && e.key !== 'Control' && e.key !== 'Alt') caretFromLoad = false;
        // Only these keys are handled here, and only in listings, figures,
        // tables and lists; what they change is a step of its own.
        if (e.key !== 'Enter' && e.key !== 'ArrowDown' && e.key !== 'Tab') return;
        if (!inHandledBlock(caretElement())) return;
        history().command(function () {
            if (listingKey(e)) {
                e.preventDefault();
                notifyChanged();
                return;
            }
            var k = blocks().key(e);
            if (k.handled) {
                e.preventDefault();
                if (k.changed) notifyChanged();
            }
        });
    }, true);
    document.addEventListener('mousedown', function (e) {
        caretFromLoad = false;
        var t = e.target;
        selectedEl = (t && t.nodeType === 1 && t !== body() && body().contains(t)) ? t : null;
    }, true);
    document.addEventListener('keyup', function () { selectedEl = null; }, true);
    // The first keystroke into an empty section: the placeholder paragraph
    // ("<p>&nbsp;</p>") gives its space up to the typed text, and an empty body
    // starts a paragraph, so no text is left outside a paragraph or behind a
    // stray space.
    document.addEventListener('beforeinput', function (e) {
        if (e.inputType === 'insertFromPaste' || e.inputType === 'insertFromDrop') window.mureloPasted.before();
        // A key with no character of its own (Alt+Del gives DEL) types nothing.
        if (e.data && /^[\u0000-\u0008\u000b\u000c\u000e-\u001f\u007f]+$/.test(e.data)) {
            e.preventDefault();
            return;
        }
        if (e.inputType !== 'insertText' || !e.data || api.isReadOnly()) return;
        var sel = document.getSelection();
        if (!sel || sel.rangeCount === 0 || !sel.isCollapsed) return;
        var target = null;
        var b = blockElement();
        if (b && b !== body() && b.tagName === 'P' && b.textContent === '\u00a0' &&
            !b.querySelector('img,table,svg,math,iframe,object,video,audio')) {
            target = b;
        } else if ((!b || b === body()) && body().textContent.replace(/[\s\u00a0]/g, '') === '' &&
                   !body().querySelector('img,table,svg,math,iframe,object,video,audio,hr')) {
            target = document.createElement('p');
            body().innerHTML = '';
            body().appendChild(target);
        }
        if (!target) return;
        e.preventDefault();
        target.textContent = e.data;
        placeCaret(target.firstChild, target.firstChild.length);
        notifyChanged();
    }, true);
    // Splitting a block copies its attributes to the second half: an id must
    // stay with the first half only.
    document.addEventListener('input', function (e) {
        if (e.inputType === 'insertParagraph') {
            var b = blockElement();
            while (b && b !== body()) {
                if (b.id && document.querySelectorAll('[id="' + b.id.replace(/["\\]/g, '\\$&') + '"]').length > 1 &&
                    document.getElementById(b.id) !== b)
                    b.removeAttribute('id');
                b = b.parentNode;
            }
        }
        syncFormulas();
        notifyChanged();
        // What the editing itself pasted or dropped: items only from a drag of this text.
        if (e.inputType === 'insertFromPaste' || e.inputType === 'insertFromDrop') {
            var record = e.inputType === 'insertFromDrop' ? window.mureloPasted.dragged() : null;
            var brought = window.mureloPasted.after(record);
            window.mureloPasted.renameRepeated();
            if (record) reportPasted(record, brought);
        }
    }, true);
    // The host gives the embedded items of our own copy rows of their own (see pasted.js).
    function reportPasted(record, brought) {
        brought.forEach(function (b) { if (storedOf.has(b.src)) b.src = storedOf.get(b.src); });
        if (brought.length && host) host.itemsPasted(generation, { token: record.token, project: record.project }, brought);
    }
    // Shift held on the last key press: paste the text without markup.
    document.addEventListener('paste', function (e) {
        if (!lastShift || api.isReadOnly()) return;
        e.preventDefault();
        var html = e.clipboardData.getData('text/html');
        var text = html ? api.stripMarkup(html) : e.clipboardData.getData('text/plain').replace(/\r\n?/g, '\n');
        history().command(function () { document.execCommand('insertText', false, text); });
    }, true);
    // Links never navigate; Ctrl+wheel zooms through the host.
    document.addEventListener('click', function (e) {
        var a = e.target && e.target.closest ? e.target.closest('a') : null;
        if (a) e.preventDefault();
        if (!e.ctrlKey || !host) return;
        var t = e.target && e.target.nodeType === 1 ? e.target : (e.target ? e.target.parentNode : null);
        if (!t || !body().contains(t) || t === body()) return;
        t = mathOf(t) || itemOf(t) || t;
        clickedEl = t;
        e.preventDefault();
        host.elementClicked(generation);
    }, true);
    document.addEventListener('wheel', function (e) {
        if (!e.ctrlKey) return;
        e.preventDefault();
        if (host) host.zoomBy(e.deltaY < 0 ? 10 : -10);
    }, { capture: true, passive: false });

    new QWebChannel(qt.webChannelTransport, function (channel) {
        host = channel.objects.host;
        host.ready();
    });
})();
