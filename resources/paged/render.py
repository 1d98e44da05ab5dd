# Lays out one HTML document into a PDF with WeasyPrint.
#
#   python3 -I render.py BASE_URL READ_FOLDERS INPUT OUTPUT
#
# READ_FOLDERS holds the folders the document may read from, separated by
# newlines. Every address the document asks for (images, style sheets,
# attachments, fonts) goes through fetch(): data: addresses and local files
# inside those folders are served, anything else is refused (other local
# files, http, https, ftp ...). A refused address is logged and left out of
# the PDF; the layout goes on.
import logging
import os
import pathlib
import sys
import urllib.parse

ENGINE_MISSING = 3

try:
    import weasyprint
except Exception as error:  # not installed for this interpreter
    sys.stderr.write('WeasyPrint: %s\n' % error)
    sys.exit(ENGINE_MISSING)

LOGGER = logging.getLogger('weasyprint')


def real_folder(path):
    path = os.path.realpath(path)
    return path if path.endswith(os.sep) else path + os.sep


def make_fetcher(folders):
    allowed = [real_folder(f) for f in folders if f]

    def fetch(url, timeout=10, ssl_context=None):
        scheme = urllib.parse.urlsplit(url).scheme.lower()
        if scheme == 'data':
            return weasyprint.default_url_fetcher(url, timeout, ssl_context)
        if scheme == 'file':
            parts = urllib.parse.urlsplit(url)
            if parts.netloc not in ('', 'localhost'):
                raise ValueError('refused: %s' % url)
            path = os.path.realpath(urllib.parse.unquote(parts.path))
            if any(path.startswith(folder) for folder in allowed) and os.path.isfile(path):
                return weasyprint.default_url_fetcher(
                    pathlib.Path(path).as_uri(), timeout, ssl_context)
        raise ValueError('refused: %s' % url)

    return fetch


def main(argv):
    if len(argv) != 5:
        sys.stderr.write('usage: render.py BASE_URL READ_FOLDERS INPUT OUTPUT\n')
        return 2
    base_url, folders, source, output = argv[1:]
    handler = logging.StreamHandler()
    handler.setFormatter(logging.Formatter('%(levelname)s: %(message)s'))
    LOGGER.addHandler(handler)
    with open(source, 'rb') as f:
        text = f.read().decode('utf-8')
    document = weasyprint.HTML(string=text, base_url=base_url or None,
                               url_fetcher=make_fetcher(folders.split('\n')))
    document.write_pdf(output)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
