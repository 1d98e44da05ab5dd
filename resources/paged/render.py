# Lays out one HTML document into a PDF with WeasyPrint.
#
#   python3 -I render.py BASE_URL READ_FOLDERS [BANDS] INPUT OUTPUT
#
# BANDS, when given, holds the running header and footer alone in the flow
# of a page: they are laid out first, and a page margin lower than the band
# placed in it is raised to the band's height, so that the body of every
# page (portrait and landscape alike) stays clear of them.
#
# READ_FOLDERS holds the folders the document may read from, separated by
# newlines. Every address the document asks for (images, style sheets,
# attachments, fonts) goes through fetch(): data: addresses and local files
# inside those folders are served, anything else is refused (other local
# files, http, https, ftp ...). A refused address is logged and left out of
# the PDF; the layout goes on.
import logging
import math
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


def band_extent(box):
    """Height of a band with whatever its content overflows."""
    top = box.position_y
    bottom = top + box.margin_height()
    for child in box.descendants():
        try:
            bottom = max(bottom, child.position_y + child.margin_height())
        except (AttributeError, TypeError):
            pass
    return bottom - top


def band_margins(path, base_url, fetcher):
    """A page rule raising the top and bottom margins to hold the bands.

    A margin box centres its band; a band whose content runs past its own
    height (extent E over height h) needs a margin of 2E - h to keep that
    content inside the margin (E when nothing overflows).
    """
    with open(path, 'rb') as f:
        text = f.read().decode('utf-8')
    document = weasyprint.HTML(string=text, base_url=base_url or None,
                               url_fetcher=fetcher).render()
    if not document.pages:
        return ''
    page = document.pages[0]._page_box
    needed = {}
    for box in page.descendants():
        tag = getattr(box, 'element_tag', None)
        if tag in ('header', 'footer') and tag not in needed:
            extent = band_extent(box)
            needed[tag] = 2 * extent - min(extent, box.margin_height())
    rule = ''
    if needed.get('header', 0) > page.margin_top:
        rule += 'margin-top: %.3fpx;' % math.ceil(needed['header'])
    if needed.get('footer', 0) > page.margin_bottom:
        rule += 'margin-bottom: %.3fpx;' % math.ceil(needed['footer'])
    return '@page {%s}' % rule if rule else ''


def fix_target_counter_lookups():
    """Keeps page references from being laid out a third time.

    When WeasyPrint (up to at least 57) builds the content of
    target-counter(), the list of counters missing at the target also becomes
    the box's list of its own missing counters. The box then looks as if it
    showed counter(page) itself: once the first pass has counted the pages,
    every page holding a page reference differs from its cached counters
    and is laid out once more although nothing in it changed. A list shared
    that way is not the box's own: it is dropped, and the pages are laid out
    again only when a target's page changed.
    """
    try:
        from weasyprint.css.targets import TargetCollector
        original = TargetCollector.collect_missing_counters
    except (ImportError, AttributeError):
        return

    def collect(self, parent_box, css_token, parse_again, missing_counters,
                missing_target_counters):
        if any(missing_counters is names
               for names in missing_target_counters.values()):
            missing_counters = []
        return original(self, parent_box, css_token, parse_again,
                        missing_counters, missing_target_counters)

    TargetCollector.collect_missing_counters = collect


class PageProgress(logging.Handler):
    """Writes "page N" on the standard output as each page is laid out."""

    def emit(self, record):
        if record.getMessage().startswith('Step 5 - Creating layout - Page'):
            args = record.args if isinstance(record.args, tuple) else ()
            if args:
                sys.stdout.write('page %d\n' % args[0])
                sys.stdout.flush()


def fix_target_page_counter_news():
    """Tells a target's new page only to the boxes that point to it.

    WeasyPrint (up to at least 57) looks through every box with counters in
    its content each time a target's page is known, so that a document with
    n page references takes n * n steps. The boxes that wait for each
    target are fixed once pagination has begun: they are listed by target
    once (in the same order) and only those are visited.
    """
    try:
        import copy
        from weasyprint.css.targets import TargetCollector
    except ImportError:
        return
    if not hasattr(TargetCollector, 'cache_target_page_counters'):
        return

    def waiting(self):
        index = getattr(self, '_mrl_waiting', None)
        if index is None or index[0] != len(self.counter_lookup_items):
            by_anchor = {}
            for (_, css_token), item in self.counter_lookup_items.items():
                if css_token != 'content':
                    continue
                for anchor_name in item.missing_target_counters:
                    by_anchor.setdefault(anchor_name, []).append(item)
            index = (len(self.counter_lookup_items), by_anchor)
            self._mrl_waiting = index
        return index[1]

    def cache_target_page_counters(self, anchor_name, page_counter_values,
                                   page_maker_index, page_maker):
        if self.collecting:
            return
        item = self.target_lookup_items.get(anchor_name)
        if item and item.state == 'up-to-date':
            item.page_maker_index = page_maker_index
            if item.cached_page_counter_values != page_counter_values:
                item.cached_page_counter_values = copy.deepcopy(
                    page_counter_values)
                for item in waiting(self).get(anchor_name, ()):
                    missing_counters = item.missing_target_counters.get(
                        anchor_name)
                    if missing_counters is None:
                        continue
                    if (item.page_maker_index is None or
                            item.page_maker_index >= len(page_maker)):
                        item.pending = True
                        continue
                    for counter_name in missing_counters:
                        counter_value = page_counter_values.get(counter_name)
                        if counter_value is not None:
                            remake_state = (
                                page_maker[item.page_maker_index][-1])
                            remake_state['content_changed'] = True
                            item.parse_again(item.cached_page_counter_values)
                            break

    TargetCollector.cache_target_page_counters = cache_target_page_counters


def main(argv):
    if len(argv) not in (5, 6):
        sys.stderr.write('usage: render.py BASE_URL READ_FOLDERS [BANDS] INPUT OUTPUT\n')
        return 2
    base_url, folders = argv[1:3]
    source, output = argv[-2:]
    fix_target_counter_lookups()
    fix_target_page_counter_news()
    fetcher = make_fetcher(folders.split('\n'))
    handler = logging.StreamHandler()
    handler.setFormatter(logging.Formatter('%(levelname)s: %(message)s'))
    LOGGER.addHandler(handler)
    with open(source, 'rb') as f:
        text = f.read().decode('utf-8')
    if len(argv) == 6:
        rule = band_margins(argv[3], base_url, fetcher)
        if rule:
            text = text.replace('</style></head>', rule + '</style></head>', 1)
    progress = logging.getLogger('weasyprint.progress')
    progress.setLevel(logging.INFO)
    progress.propagate = False
    progress.addHandler(PageProgress())
    document = weasyprint.HTML(string=text, base_url=base_url or None,
                               url_fetcher=fetcher)
    document.write_pdf(output)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
