// Embedded items (figures, PlantUML figures, listings, plain and data tables)
// pasted or dropped into the section editor. A pasted copy arrives with the
// ids of the item it was copied from; two items of one id would share one
// number, one row and one file. The page module tells the host about each
// item a paste brought in; the host gives a copy a row and file of its own
// and its new number comes back here (rename), as an insert would have made
// it. Runs in the application's script world, before the page module.
(function () {
    'use strict';
    // Diagram figures are left out: their number is the diagram's, and two
    // figures of one diagram show the same picture.
    var ITEM = /^(Img|Uml|PCO|Tbn|Tbd)(\d+)$/;
    var before = null;        // the item elements of the text before the paste
    var pasted = new Map();   // token -> element brought in by a paste
    var nextToken = 1;

    function body() { return document.body; }

    function items() {
        var out = [];
        var all = body().querySelectorAll('[id]');
        for (var i = 0; i < all.length; i++) if (ITEM.test(all[i].id)) out.push(all[i]);
        return out;
    }

    function countOf(id) {
        return document.querySelectorAll('[id="' + id + '"]').length;
    }

    // The parts of an item that carry its number: label and title of a figure
    // or table caption.
    function partIds(kind) {
        if (kind === 'Img' || kind === 'Uml') return ['Fg' + kind, 'Ti' + kind];
        if (kind === 'Tbn') return ['lTb', 'tTb'];
        if (kind === 'Tbd') return ['listTb', 'titTb'];
        return [];
    }

    function within(root, id) {
        var all = root.querySelectorAll('[id="' + id + '"]');
        return all.length ? all[0] : null;
    }

    // What the page module lends: its insert at the caret, its clean-up of
    // a copy (formula drawings out, pictures under their stored address), the
    // report to the host, whether the text takes edits, and whether the paste
    // is to be plain text.
    var hooks = { insert: null, clean: null, report: null, editable: null, plain: null, history: null, changed: null, picked: null };
    var ITEM_IN_HTML = /\sid\s*=\s*["']?(Img|Uml|PCO|Tbn|Tbd)\d+["'\s>\/]/;

    // The selection's markup when it holds an embedded item, as the text stores it.
    function figureOf(node) {
        while (node && node !== body() && !(node.nodeType === 1 && node.classList.contains('divImg')))
            node = node.parentNode;
        return node && node !== body() ? node : null;
    }

    function copiedItems() {
        var sel = document.getSelection();
        var r = sel && sel.rangeCount ? sel.getRangeAt(0) : null;
        // A picture picked by a click (or a selection inside one figure) copies its whole figure.
        var picked = hooks.picked ? hooks.picked() : null;
        var figure = r && !r.collapsed ? figureOf(r.commonAncestorContainer) : (picked ? figureOf(picked) : null);
        if (!figure && (!r || r.collapsed)) return null;
        if (!figure && !body().contains(r.commonAncestorContainer) && r.commonAncestorContainer !== body()) return null;
        var box = document.implementation.createHTMLDocument('').body;
        var copied = figure ? figure.cloneNode(true) : r.cloneContents();
        box.appendChild(box.ownerDocument.importNode(copied, true));
        if (!box.querySelector('[id]') || !ITEM_IN_HTML.test(box.innerHTML)) return null;
        if (hooks.clean) hooks.clean(box);
        return { html: box.innerHTML, text: figure ? figure.textContent : sel.toString(), figure: figure };
    }

    // Pasted markup without what a page or a clipboard wraps around a fragment.
    function fragmentOf(html) {
        var start = html.indexOf('<!--StartFragment-->'), end = html.indexOf('<!--EndFragment-->');
        if (start >= 0 && end > start) html = html.slice(start + 20, end);
        var t = document.createElement('template');
        t.innerHTML = html;
        var drop = t.content.querySelectorAll('meta, style, script, link, title, base, br.Apple-interchange-newline');
        for (var i = 0; i < drop.length; i++) drop[i].parentNode.removeChild(drop[i]);
        return t.innerHTML;
    }

    // A copy or cut of embedded items puts their markup on the clipboard as
    // the text holds it (the browser's own copy adds the page's computed style
    // to it); a paste of such markup goes in as an insert does, whole blocks
    // between paragraphs (the browser's own paste would merge a figure's
    // picture into the paragraph at the caret and leave its caption behind).
    function copyOrCut(e) {
        var copied = copiedItems();
        if (!copied) return;
        e.preventDefault();
        e.stopImmediatePropagation();
        e.clipboardData.setData('text/html', copied.html);
        e.clipboardData.setData('text/plain', copied.text);
        if (e.type === 'cut' && hooks.editable && hooks.editable() && hooks.history)
            hooks.history().command(function () {
                if (copied.figure) copied.figure.parentNode.removeChild(copied.figure);
                else document.execCommand('delete');
            });
        if (e.type === 'cut' && hooks.changed) hooks.changed();
    }
    document.addEventListener('copy', copyOrCut, true);
    document.addEventListener('cut', copyOrCut, true);
    document.addEventListener('paste', function (e) {
        if (!hooks.editable || !hooks.editable() || (hooks.plain && hooks.plain())) return;
        var html = e.clipboardData.getData('text/html');
        if (!html || !ITEM_IN_HTML.test(html)) return;
        e.preventDefault();
        e.stopImmediatePropagation();
        var markup = fragmentOf(html);
        window.mureloPasted.before();
        var done = hooks.history().command(function () { return hooks.insert(markup); });
        var brought = window.mureloPasted.after();
        if (done && hooks.report) hooks.report(brought);
    }, true);

    window.mureloPasted = {
        hooks: hooks,
        // Before the browser inserts what is pasted or dropped.
        before: function () { before = new Set(items()); },
        // After it: the items the paste brought in, each {token, id, src,
        // repeated: another element of the text has its id}.
        after: function () {
            if (!before) return [];
            var found = [];
            items().forEach(function (el) {
                if (before.has(el)) return;
                var token = nextToken++;
                pasted.set(token, el);
                found.push({ token: token, id: el.id, src: el.getAttribute('src') || '',
                             repeated: countOf(el.id) > 1 });
            });
            before = null;
            return found;
        },
        // Gives the pasted item of token the number n (its caption parts and a
        // plain table's class too) and, for a picture, the address src.
        rename: function (token, n, src) {
            var el = pasted.get(token);
            pasted.delete(token);
            if (!el || !body().contains(el)) return false;
            var m = ITEM.exec(el.id);
            if (!m) return false;
            var kind = m[1], old = m[2];
            // The caption of a figure lies beside its picture, a table's inside it.
            var root = el;
            if (kind === 'Img' || kind === 'Uml') {
                root = el.parentNode;
                while (root && root !== body() && !(root.classList && root.classList.contains('divImg'))) root = root.parentNode;
                if (!root || root === body()) root = el.parentNode;
            }
            partIds(kind).forEach(function (prefix) {
                var part = within(root, prefix + old);
                if (part) part.id = prefix + n;
            });
            el.id = kind + n;
            if (el.classList.contains(kind + old)) el.classList.replace(kind + old, kind + n);
            if (src && el.tagName === 'IMG') el.setAttribute('src', src);
            return true;
        },
        // A new text: nothing pasted before it is renamed.
        clear: function () {
            before = null;
            pasted.clear();
        }
    };
})();
