// The section editor's keys around blocks: figures and tables are left as a
// listing is (Return and the down arrow at their end go on in a paragraph
// after them), Tab moves between the cells of a table and nests list items,
// and the keyboard never leaves the text for the window around it. Runs in the
// application's script world, in the page module's script and before it: the
// module calls it and takes its caret helpers.
(function () {
    'use strict';

    function body() { return document.body; }

    function placeCaret(node, offset) {
        var sel = document.getSelection();
        var r = document.createRange();
        r.setStart(node, offset);
        r.collapse(true);
        sel.removeAllRanges();
        sel.addRange(r);
    }

    // The element that holds the caret (the start of the selection), inside the body.
    function caretElement() {
        var sel = document.getSelection();
        if (!sel || sel.rangeCount === 0) return null;
        var n = sel.getRangeAt(0).startContainer;
        if (n && n.nodeType !== 1) n = n.parentNode;
        if (!n || !body().contains(n)) return null;
        return n;
    }

    function closest(el, test) {
        while (el && el !== body()) {
            if (el.nodeType === 1 && test(el)) return el;
            el = el.parentNode;
        }
        return null;
    }

    function isTag(el, re) { return el && el.nodeType === 1 && re.test(el.tagName); }
    function isFigure(el) { return el.tagName === 'DIV' && el.classList.contains('divImg'); }
    function isCaptionRow(tr) { return tr.classList.contains('TitleList'); }
    function isDrawing(n) { return n && n.nodeType === 1 && n.tagName === 'SPAN' && n.classList.contains('murelo-math'); }
    function isEditable() { return body().getAttribute('contenteditable') === 'true'; }

    var TEXT_BLOCKS = /^(P|H[1-6]|UL|OL|DL|BLOCKQUOTE|ADDRESS)$/;

    // The element after a block, blank text and formula drawings skipped.
    function nextOf(block) {
        var n = block.nextSibling;
        while (n && ((n.nodeType === 3 && n.data.replace(/[\s]/g, '') === '') || n.nodeType === 8 || isDrawing(n)))
            n = n.nextSibling;
        return n;
    }

    // A new empty paragraph after the block, with the caret in it.
    function paragraphAfter(block) {
        var p = document.createElement('p');
        p.appendChild(document.createElement('br'));
        block.parentNode.insertBefore(p, block.nextSibling);
        placeCaret(p, 0);
        if (p.scrollIntoView) p.scrollIntoView({ block: 'nearest' });
        return p;
    }

    // The caret goes on after a block just put in: at the start of the
    // paragraph that follows it, or in a new one. Gives the new paragraph
    // (null when an existing one took the caret).
    function continueAfter(block) {
        if (!block || !block.parentNode) return null;
        var next = nextOf(block);
        if (next && isTag(next, /^(P|H[1-6])$/)) {
            var first = next.firstChild;
            if (first && first.nodeType === 3) placeCaret(first, 0);
            else placeCaret(next, 0);
            return null;
        }
        return paragraphAfter(block);
    }

    function isEmptyParagraph(p) {
        return p.textContent.replace(/[\s\u00a0]/g, '') === '' &&
            !p.querySelector('img,table,svg,math,iframe,object,video,audio,hr');
    }

    // Return in the empty paragraph that follows a block at the end of a list
    // item (where leaving a listing or figure put the caret) goes on with the
    // next item, as Return in an empty line of a list does; the paragraph
    // goes, nothing empty stays behind.
    function nextItemFromEmptyParagraph(el) {
        var p = closest(el, function (n) { return n.tagName === 'P'; });
        if (!p || !isItem(p.parentNode) || p.parentNode.lastElementChild !== p || !isEmptyParagraph(p)) return false;
        var before = p.previousElementSibling;
        if (!before || !/^(PRE|DIV|TABLE)$/.test(before.tagName)) return false;
        var li = p.parentNode;
        li.removeChild(p);
        var next = document.createElement('li');
        next.appendChild(document.createElement('br'));
        li.parentNode.insertBefore(next, li.nextSibling);
        placeCaret(next, 0);
        return true;
    }

    // ---- figures and tables: Return and the down arrow -----------------------
    // Return anywhere in a figure (its caption is one line) or in a table's
    // caption row, and the down arrow on a figure or on a table's last row with
    // no paragraph after it, start a paragraph after the block.
    function leaveKey(e) {
        if (!isEditable() || e.ctrlKey || e.altKey || e.metaKey || e.shiftKey) return false;
        var enter = e.key === 'Enter', down = e.key === 'ArrowDown';
        if (!enter && !down) return false;
        var el = caretElement();
        if (!el) return false;
        if (enter && nextItemFromEmptyParagraph(el)) return true;
        var fig = closest(el, isFigure);
        var block = null;
        if (fig) {
            block = fig;
        } else {
            var tr = closest(el, function (n) { return n.tagName === 'TR'; });
            var table = tr ? closest(tr, function (n) { return n.tagName === 'TABLE'; }) : null;
            if (!table) return false;
            if (enter && !isCaptionRow(tr)) return false;
            if (down && table.rows[table.rows.length - 1] !== tr) return false;
            block = table;
        }
        if (down) {
            var next = nextOf(block);
            if (next && next.nodeType === 1 && TEXT_BLOCKS.test(next.tagName)) return false;
            if (next && next.nodeType === 3) return false;
        }
        paragraphAfter(block);
        return true;
    }

    // ---- tables: Tab ----------------------------------------------------------
    function cellsOf(table) {
        var out = [];
        for (var i = 0; i < table.rows.length; i++) {
            var row = table.rows[i];
            if (isCaptionRow(row)) continue;
            for (var j = 0; j < row.cells.length; j++) out.push(row.cells[j]);
        }
        return out;
    }

    // The cell's content selected: what is typed replaces it, as in a word processor.
    function selectCell(cell) {
        var r = document.createRange();
        r.selectNodeContents(cell);
        var sel = document.getSelection();
        sel.removeAllRanges();
        sel.addRange(r);
        if (cell.scrollIntoView) cell.scrollIntoView({ block: 'nearest' });
    }

    // A new row after the last one that is not the caption, with as many cells.
    function newRow(table) {
        var last = null;
        for (var i = table.rows.length - 1; i >= 0; i--)
            if (!isCaptionRow(table.rows[i])) { last = table.rows[i]; break; }
        if (!last) return null;
        var tr = document.createElement('tr');
        for (var j = 0; j < last.cells.length; j++) {
            var td = document.createElement(last.cells[j].tagName === 'TH' ? 'th' : 'td');
            if (last.cells[j].colSpan > 1) td.colSpan = last.cells[j].colSpan;
            td.innerHTML = '&nbsp;';
            tr.appendChild(td);
        }
        last.parentNode.insertBefore(tr, last.nextSibling);
        return tr;
    }

    // Tab to the next cell (a new row after the last one), Shift+Tab to the
    // previous; gives whether the text changed.
    function tabInCell(cell, back) {
        var table = closest(cell, function (n) { return n.tagName === 'TABLE'; });
        var cells = cellsOf(table);
        var i = cells.indexOf(cell);
        if (i < 0) {
            // In the caption row: back goes to the last cell.
            if (back && cells.length) selectCell(cells[cells.length - 1]);
            return false;
        }
        if (back) {
            if (i > 0) selectCell(cells[i - 1]);
            return false;
        }
        if (i + 1 < cells.length) {
            selectCell(cells[i + 1]);
            return false;
        }
        // A data table's rows are its records: it gets none from here.
        if (/^Tbd/.test(table.id)) return false;
        var tr = newRow(table);
        if (!tr) return false;
        selectCell(tr.cells[0]);
        return true;
    }

    // ---- lists: nesting -------------------------------------------------------
    function keepSelection(fn) {
        var sel = document.getSelection();
        var r = sel && sel.rangeCount ? sel.getRangeAt(0) : null;
        var saved = r ? [r.startContainer, r.startOffset, r.endContainer, r.endOffset] : null;
        var result = fn();
        if (saved && body().contains(saved[0]) && body().contains(saved[2])) {
            var nr = document.createRange();
            nr.setStart(saved[0], saved[1]);
            nr.setEnd(saved[2], saved[3]);
            sel.removeAllRanges();
            sel.addRange(nr);
        }
        return result;
    }

    function isList(el) { return isTag(el, /^(UL|OL)$/); }
    function isItem(el) { return isTag(el, /^LI$/) && isList(el.parentNode); }

    // The items of the selection: the caret's item and its sibling items up to
    // the selection's end.
    function selectedItems() {
        var sel = document.getSelection();
        if (!sel || sel.rangeCount === 0) return [];
        var r = sel.getRangeAt(0);
        var first = closest(r.startContainer.nodeType === 1 ? r.startContainer : r.startContainer.parentNode, isItem);
        if (!first) return [];
        var items = [first];
        for (var n = first.nextElementSibling; n && !r.collapsed; n = n.nextElementSibling) {
            if (!r.intersectsNode(n)) break;
            if (n.tagName === 'LI') items.push(n);
        }
        return items;
    }

    // The item becomes the last sub-item of the item before it (a list of the
    // same kind inside that item); the first item of a list has none.
    function nest(li) {
        var prev = li.previousElementSibling;
        while (prev && prev.tagName !== 'LI') prev = prev.previousElementSibling;
        if (!prev) return false;
        var list = li.parentNode;
        var sub = prev.lastElementChild;
        if (!sub || sub.tagName !== list.tagName) {
            sub = document.createElement(list.tagName.toLowerCase());
            if (list.getAttribute('type')) sub.setAttribute('type', list.getAttribute('type'));
            prev.appendChild(sub);
        }
        sub.appendChild(li);
        // Its own sub-items come after it at the same level as before.
        return true;
    }

    // A sub-item goes back to its parent's level, right after its parent; the
    // items that followed it stay under it.
    function unnest(li) {
        var list = li.parentNode, parentItem = list.parentNode;
        if (!isItem(parentItem)) return false;
        var following = [];
        for (var n = li.nextSibling; n; n = n.nextSibling) following.push(n);
        if (following.some(function (x) { return x.nodeType === 1; })) {
            var sub = li.lastElementChild;
            if (!sub || sub.tagName !== list.tagName) {
                sub = document.createElement(list.tagName.toLowerCase());
                li.appendChild(sub);
            }
            following.forEach(function (x) { sub.appendChild(x); });
        }
        parentItem.parentNode.insertBefore(li, parentItem.nextSibling);
        if (!list.firstElementChild && list.textContent.replace(/\s/g, '') === '') list.parentNode.removeChild(list);
        return true;
    }

    // Indents (nests) or outdents the selected list items; null when the
    // caret is in no list item, else whether the text changed.
    function indentItems(outdent) {
        var items = selectedItems();
        if (!items.length) return null;
        return keepSelection(function () {
            var changed = false;
            if (outdent) {
                for (var i = items.length - 1; i >= 0; i--) changed = unnest(items[i]) || changed;
            } else {
                for (var k = 0; k < items.length; k++) changed = nest(items[k]) || changed;
            }
            return changed;
        });
    }

    // Tab in the editable text: cells and list items; the key never takes
    // the keyboard out of the text. Gives whether the text changed.
    function tabKey(e) {
        if (e.key !== 'Tab' || e.ctrlKey || e.altKey || e.metaKey || !isEditable()) return null;
        var el = caretElement();
        if (!el) return null;
        var cell = closest(el, function (n) { return n.tagName === 'TD' || n.tagName === 'TH'; });
        var item = closest(el, isItem);
        // The nearer of the two decides (a list inside a cell, a table inside an item).
        if (cell && (!item || cell.contains(item))) return tabInCell(cell, e.shiftKey);
        if (item) {
            var done = indentItems(e.shiftKey);
            if (!done && e.shiftKey && !isItem(item.parentNode.parentNode))
                done = document.execCommand('outdent', false, null);
            return !!done;
        }
        return false;
    }

    window.mureloBlocks = {
        placeCaret: placeCaret,
        caretElement: caretElement,
        // Runs fn and puts the selection back where it was (nodes moved keep it).
        keepSelection: keepSelection,
        continueAfter: continueAfter,
        paragraphAfter: paragraphAfter,
        // A key of this module: true when it was handled (the page's default is
        // then prevented); changed tells whether the text changed.
        key: function (e) {
            var t = tabKey(e);
            if (t !== null) return { handled: true, changed: t };
            if (leaveKey(e)) return { handled: true, changed: true };
            return { handled: false, changed: false };
        },
        indentItems: indentItems
    };

    // A click into an empty cell (a new table's cells hold one no-break space)
    // selects what the cell holds, so that what is typed replaces it.
    document.addEventListener('mouseup', function (e) {
        if (e.button !== 0 || !isEditable()) return;
        var sel = document.getSelection();
        if (!sel || !sel.isCollapsed || !sel.anchorNode) return;
        var el = sel.anchorNode.nodeType === 1 ? sel.anchorNode : sel.anchorNode.parentNode;
        var cell = closest(el, function (n) { return n.tagName === 'TD' || n.tagName === 'TH'; });
        if (!cell || isCaptionRow(cell.parentNode) || !/^[\s\u00a0]*$/.test(cell.textContent)) return;
        if (cell.querySelector('img, table, span.murelo-math')) return;
        selectCell(cell);
    }, true);

    // Light lines show the cells of tables without a frame while editing;
    // they belong to this page only, never to the stored or printed text.
    var guides = document.createElement('style');
    guides.id = 'murelo-table-guides';
    guides.textContent = 'body[contenteditable="true"] td, body[contenteditable="true"] th {' +
        ' outline: 1px dashed rgba(120, 120, 120, 0.45); outline-offset: -1px; min-width: 2.5em; }';
    (document.head || document.documentElement).appendChild(guides);
})();
