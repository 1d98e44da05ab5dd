// What a paste or a drop brings into the section editor.
//
// Markup from the clipboard or a drag is untrusted: a web page controls what
// it puts there. Whatever comes in loses scripts, frames, plugins, form
// controls, event handlers and script addresses, the same way every time.
//
// Embedded items (figures, PlantUML figures, listings, plain and data tables)
// come in only from the program's own copies: Copy, Cut and a drag of items
// put beside their markup a record (OWN_TYPE) of their ids, of the project
// they belong to and of the mark of this run of the program, which no other
// program knows. In any other markup the ids of our items name nothing and
// are dropped. A copy of an item arrives with the ids of the item it was
// copied from; two items of one id would share one number, one row and one
// file. The page module tells the host about each item of our own copy that
// came in; the host gives a copy a row and file of its own and its new number
// comes back here (rename), as an insert would have made it. Any other id the
// markup brings that the text already has is renamed here.
// Runs in the application's script world, before the page module.
(function () {
    'use strict';
    // Diagram figures are left out: their number is the diagram's, and two
    // figures of one diagram show the same picture.
    var ITEM = /^(Img|Uml|PCO|Tbn|Tbd)(\d+)$/;
    // The ids the program gives to embedded items and their caption parts.
    var ITEM_OR_PART = /^(?:(?:Fg|Ti)?(?:Img|Uml|Drw|Use)|PCO|Tbd|Tbn|listTb|titTb|lTb|tTb)-?\d+$/;
    var OWN_TYPE = 'application/x-murelo-items';
    var before = null;        // the item elements of the text before the paste
    var beforeIds = null;     // the elements with an id before it
    var pasted = new Map();   // token -> element brought in by a paste
    var nextToken = 1;
    var dragged = null;       // the record of a drag that began in this text

    function body() { return document.body; }

    function items() {
        var out = [];
        var all = body().querySelectorAll('[id]');
        for (var i = 0; i < all.length; i++) if (ITEM.test(all[i].id)) out.push(all[i]);
        return out;
    }

    function quoted(id) { return id.replace(/["\\]/g, '\\$&'); }

    function countOf(id) {
        return document.querySelectorAll('[id="' + quoted(id) + '"]').length;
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
        var all = root.querySelectorAll('[id="' + quoted(id) + '"]');
        return all.length ? all[0] : null;
    }

    // What the page module lends: its insert at the caret (whole blocks) and
    // the editing's own insert of markup, its clean-up of a copy (formula
    // drawings out, pictures under their stored address), the whole text
    // loaded, the report to the host, whether the text takes edits, and
    // whether the paste is to be plain text.
    var hooks = { insert: null, insertInline: null, flush: null, clean: null, report: null, editable: null,
                  plain: null, history: null, changed: null, picked: null };
    var ITEM_IN_HTML = /\sid\s*=\s*["']?(Img|Uml|PCO|Tbn|Tbd)\d+["'\s>\/]/;

    // ---- cleaning --------------------------------------------------------
    var REMOVED = 'script, iframe, frame, frameset, object, embed, applet, param, noscript, noembed, noframes, ' +
                  'input, button, select, textarea, option, optgroup, datalist, output, keygen, meta, link, ' +
                  'style, base, title, template, portal, fencedframe';
    var UNWRAPPED = 'form, fieldset';
    var SCRIPT_ADDRESS = /^(?:javascript|vbscript|livescript|mocha):/;
    var PICTURE_DATA = /^data:image\/(?:png|jpe?g|gif|webp|bmp|avif|x-icon|vnd\.microsoft\.icon|svg\+xml)[;,]/;
    var ADDRESS_ATTRIBUTES = ['href', 'xlink:href', 'src', 'srcset', 'imagesrcset', 'action', 'formaction',
                              'background', 'cite', 'poster', 'data', 'codebase', 'classid', 'archive', 'longdesc',
                              'lowsrc', 'dynsrc', 'usemap', 'manifest', 'icon', 'profile', 'ping', 'to', 'from',
                              'values', 'by'];

    // An attribute's value as an address reads it: without white space and
    // control characters anywhere (a scheme split by a tab still counts), in
    // small letters.
    function squeezed(value) {
        return value.replace(/[\u0000-\u0020\u007f-\u00a0\u1680\u180e\u2000-\u200f\u2028\u2029\u202f\u205f\u3000\ufeff]/g, '')
                    .toLowerCase();
    }

    // A picture's own data: in a picture's source only.
    function pictureData(el, name, value) {
        if (!PICTURE_DATA.test(value)) return false;
        var tag = el.localName;
        if (tag === 'img' || tag === 'source') return name === 'src' || name === 'srcset';
        if (tag === 'image') return name === 'href' || name === 'xlink:href';
        return false;
    }

    function cleanAttributes(el) {
        var attrs = Array.prototype.slice.call(el.attributes);
        for (var i = 0; i < attrs.length; i++) {
            var name = attrs[i].name.toLowerCase();
            var value = squeezed(attrs[i].value);
            var drop = name.indexOf('on') === 0 || name === 'srcdoc' || SCRIPT_ADDRESS.test(value);
            if (!drop && value.indexOf('data:') === 0 && ADDRESS_ATTRIBUTES.indexOf(name) >= 0)
                drop = !pictureData(el, name, value);
            if (!drop && (name === 'srcset' || name === 'imagesrcset'))
                drop = /(?:^|,)(?:javascript|vbscript|livescript|mocha):/.test(value) ||
                       /data:(?!image\/(?:png|jpe?g|gif|webp|bmp|avif|svg\+xml)[;,])/.test(value);
            if (!drop && name === 'style')
                drop = /(?:javascript|vbscript|livescript|mocha):|expression\(|-moz-binding|behavior:/.test(value);
            if (drop) el.removeAttribute(attrs[i].name);
        }
    }

    // Removes from root (a fragment or an element not in the text) what could
    // run or load a page: scripts, frames, plugins, form controls, SVG
    // animations of an address, event handlers and script addresses. Links,
    // pictures and formatting stay.
    function cleanMarkup(root) {
        var gone = root.querySelectorAll(REMOVED);
        for (var i = 0; i < gone.length; i++) if (gone[i].parentNode) gone[i].parentNode.removeChild(gone[i]);
        var anim = root.querySelectorAll('animate, set, animateMotion, animateTransform');
        for (var a = 0; a < anim.length; a++)
            if (/href/i.test(anim[a].getAttribute('attributeName') || '') && anim[a].parentNode)
                anim[a].parentNode.removeChild(anim[a]);
        var wraps = root.querySelectorAll(UNWRAPPED);
        for (var w = 0; w < wraps.length; w++) {
            var box = wraps[w];
            while (box.firstChild) box.parentNode.insertBefore(box.firstChild, box);
            box.parentNode.removeChild(box);
        }
        var all = root.querySelectorAll('*');
        for (var k = 0; k < all.length; k++) cleanAttributes(all[k]);
        return root;
    }

    // ---- the program's own copies ----------------------------------------
    function ownRecord(ids) {
        return { token: window.mureloRunToken, project: window.mureloPasted.project || 0, items: ids };
    }

    // The record of the program's own copy in a clipboard or drag; null when
    // there is none or it is not of this run.
    function recordOf(data) {
        var raw = '';
        try { raw = data ? data.getData(OWN_TYPE) : ''; } catch (e) { raw = ''; }
        if (!raw) return null;
        var r = null;
        try { r = JSON.parse(raw); } catch (e) { return null; }
        if (!r || typeof r !== 'object' || r.token !== window.mureloRunToken || !window.mureloRunToken ||
            !(r.project > 0) || !Array.isArray(r.items))
            return null;
        return r;
    }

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
        var ids = [];
        var all = box.querySelectorAll('[id]');
        for (var i = 0; i < all.length; i++) if (ITEM.test(all[i].id)) ids.push(all[i].id);
        return { html: box.innerHTML, text: figure ? figure.textContent : sel.toString(), figure: figure, ids: ids };
    }

    // Pasted markup without what a page or a clipboard wraps around a
    // fragment, parsed where nothing in it loads or runs.
    function fragmentOf(html) {
        var start = html.indexOf('<!--StartFragment-->'), end = html.indexOf('<!--EndFragment-->');
        if (start >= 0 && end > start) html = html.slice(start + 20, end);
        var t = document.createElement('template');
        t.innerHTML = html;
        var drop = t.content.querySelectorAll('br.Apple-interchange-newline');
        for (var i = 0; i < drop.length; i++) drop[i].parentNode.removeChild(drop[i]);
        return t;
    }

    // An id the text does not have yet (nor the markup coming in): id + "-" + n.
    function freeId(id, taken) {
        for (var n = 2; ; n++) {
            var name = id + '-' + n;
            if (!taken.has(name) && !document.getElementById(name)) return name;
        }
    }

    // Every id the markup brings that the text (or the markup itself) already
    // has gets a name of its own, and the markup's links to it follow. Our
    // items' ids are left to the host, which gives a copy its own number.
    function uniqueIds(root) {
        var taken = new Set(), renamed = new Map();
        var all = root.querySelectorAll('[id]');
        for (var i = 0; i < all.length; i++) {
            var id = all[i].id;
            if (ITEM_OR_PART.test(id)) continue;
            if (id && (taken.has(id) || document.getElementById(id))) {
                var name = freeId(id, taken);
                if (!renamed.has(id)) renamed.set(id, name);
                all[i].id = name;
                taken.add(name);
            } else {
                taken.add(id);
            }
        }
        if (renamed.size === 0) return;
        var links = root.querySelectorAll('a[href^="#"]');
        for (var k = 0; k < links.length; k++) {
            var to = links[k].getAttribute('href').slice(1);
            try { to = decodeURIComponent(to); } catch (e) { /* kept as written */ }
            if (renamed.has(to)) links[k].setAttribute('href', '#' + renamed.get(to));
        }
    }

    // Puts markup from a paste or a drop in at the caret: cleaned, foreign
    // ids of our items dropped, repeated ids renamed; the items of our own
    // copy (record) are reported to the host.
    function bring(html, record) {
        if (hooks.flush) hooks.flush();
        var t = fragmentOf(html);
        cleanMarkup(t.content);
        var own = false;
        var ids = t.content.querySelectorAll('[id]');
        for (var i = 0; i < ids.length; i++) {
            var id = ids[i].id;
            if (!ITEM_OR_PART.test(id)) continue;
            if (record && (!ITEM.test(id) || record.items.indexOf(id) >= 0)) {
                if (ITEM.test(id)) own = true;
                continue;
            }
            ids[i].removeAttribute('id');
        }
        uniqueIds(t.content);
        var markup = t.innerHTML;
        if (!markup) return;
        window.mureloPasted.before();
        var done = hooks.history().command(function () {
            // Our items go in as an insert puts them, whole blocks between
            // paragraphs (the editing's own insert would merge a figure's
            // picture into the paragraph at the caret and leave its caption
            // behind); other markup as the editing puts it in.
            return own ? hooks.insert(markup) : hooks.insertInline(markup);
        });
        var brought = window.mureloPasted.after(record);
        // The editing splits the block at the caret, and the half it makes
        // keeps the block's id: the id stays with the first of them.
        var seen = new Set(), all = body().querySelectorAll('[id]');
        for (var k = 0; k < all.length; k++) {
            var id = all[k].id;
            if (!id || ITEM_OR_PART.test(id)) continue;
            if (seen.has(id)) all[k].removeAttribute('id');
            else seen.add(id);
        }
        beforeIds = null;
        if (done && hooks.report && record) hooks.report(record, brought);
    }

    // A copy or cut of embedded items puts their markup on the clipboard as
    // the text holds it (the browser's own copy adds the page's computed style
    // to it), with the record that makes it the program's own copy.
    function copyOrCut(e) {
        var copied = copiedItems();
        if (!copied) return;
        e.preventDefault();
        e.stopImmediatePropagation();
        e.clipboardData.setData('text/html', copied.html);
        e.clipboardData.setData('text/plain', copied.text);
        e.clipboardData.setData(OWN_TYPE, JSON.stringify(ownRecord(copied.ids)));
        if (e.type === 'cut' && hooks.editable && hooks.editable() && hooks.history)
            hooks.history().command(function () {
                if (copied.figure) copied.figure.parentNode.removeChild(copied.figure);
                else document.execCommand('delete');
            });
        if (e.type === 'cut' && hooks.changed) hooks.changed();
    }
    document.addEventListener('copy', copyOrCut, true);
    document.addEventListener('cut', copyOrCut, true);

    // Markup pasted goes in through bring; plain text (and a paste with Shift
    // held, which the page module makes plain) as the editing puts it.
    document.addEventListener('paste', function (e) {
        if (!hooks.editable || !hooks.editable() || (hooks.plain && hooks.plain())) return;
        var html = e.clipboardData ? e.clipboardData.getData('text/html') : '';
        if (!html) return;
        e.preventDefault();
        e.stopImmediatePropagation();
        bring(html, recordOf(e.clipboardData));
    }, true);

    // A drag that begins in this text is moved (or copied) by the editing
    // itself; its items are ours. It carries our record to another editor.
    document.addEventListener('dragstart', function (e) {
        var copied = copiedItems();
        dragged = ownRecord(copied ? copied.ids : []);
        if (copied && e.dataTransfer) e.dataTransfer.setData(OWN_TYPE, JSON.stringify(dragged));
    }, true);
    document.addEventListener('dragend', function () { dragged = null; }, true);
    // Markup dropped from elsewhere goes in through bring at the drop point.
    document.addEventListener('drop', function (e) {
        if (dragged || !hooks.editable || !hooks.editable() || !e.dataTransfer) return;
        var html = e.dataTransfer.getData('text/html');
        if (!html) return;
        e.preventDefault();
        e.stopImmediatePropagation();
        // Nothing goes in where there is no place for it.
        var at = document.caretRangeFromPoint ? document.caretRangeFromPoint(e.clientX, e.clientY) : null;
        if (!at || (!body().contains(at.startContainer) && at.startContainer !== body())) return;
        var sel = document.getSelection();
        sel.removeAllRanges();
        sel.addRange(at);
        bring(html, recordOf(e.dataTransfer));
    }, true);

    window.mureloPasted = {
        hooks: hooks,
        project: 0, // the project of the text (set by the host)
        // Before the editing inserts what is pasted or dropped.
        before: function () {
            before = new Set(items());
            beforeIds = new Set(body().querySelectorAll('[id]'));
        },
        // After it: the items the paste brought in, each {token, id, src,
        // repeated: another element of the text has its id}, of those the
        // record names; without a record (not our own copy) their ids are
        // dropped and none is given.
        after: function (record) {
            if (!before) return [];
            var found = [];
            items().forEach(function (el) {
                if (before.has(el)) return;
                if (!record || record.items.indexOf(el.id) < 0) {
                    el.removeAttribute('id');
                    return;
                }
                var token = nextToken++;
                pasted.set(token, el);
                found.push({ token: token, id: el.id, src: el.getAttribute('src') || '',
                             repeated: countOf(el.id) > 1 });
            });
            before = null;
            return found;
        },
        // After the editing's own drop: the ids it brought that the text has
        // already (a block dragged with its headings and copied) get names of their own.
        renameRepeated: function () {
            if (!beforeIds) return;
            var all = body().querySelectorAll('[id]');
            for (var i = 0; i < all.length; i++) {
                var el = all[i];
                if (beforeIds.has(el) || !el.id || ITEM_OR_PART.test(el.id) || countOf(el.id) < 2) continue;
                el.id = freeId(el.id, new Set());
            }
            beforeIds = null;
        },
        // The record of a drag that began in this text (null else): what the
        // editing's own drop brought is ours.
        dragged: function () { return dragged; },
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
        // Cleans markup that comes in (see cleanMarkup); for the page module.
        clean: cleanMarkup,
        // A new text: nothing pasted before it is renamed.
        clear: function () {
            before = null;
            beforeIds = null;
            pasted.clear();
        }
    };
})();
