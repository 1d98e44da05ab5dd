// The section editor's undo history. Our page module changes the text
// through the document (inserts, deletes, table and list keys), and such
// changes never reach the browser's own undo stack: undoing there would skip
// them, or take back typing made before them and leave them in place. So the
// editor keeps one history of its own for every change, typed or made by a
// command: each step keeps what changed in it and the caret as it was before
// it, and Ctrl+Z, Ctrl+Shift+Z (and the platform's redo key, when it reaches
// the page) walk these steps; the browser's own history is never used.
//
// A step holds only the changes themselves, as the document reports them:
// the nodes put into or taken out of a parent (with their neighbours), the
// earlier text of a changed text node and the earlier value of a changed
// attribute. Taking a step back undoes these changes, latest first, on the
// very nodes they were made to; the changes made by that undo are the step
// that brings them again. So a step costs what it changed, however large the
// section is and however deeply its blocks nest.
// Runs in the application's script world, after blocks.js and before the
// page module, which calls it and gives it its hooks.
(function () {
    'use strict';
    var MAX_STEPS = 200;
    var MAX_CHARS = 64 * 1024 * 1024; // of all kept texts and nodes together
    var undoSteps = [], redoSteps = [];
    var keptChars = 0;
    var typing = null;   // the kind of the typing step still open ('text', 'back', 'forward')
    var typedEnd = null; // the caret right after that step's last input
    var commandDepth = 0; // inside a command: its own input events make no step
    var hooks = { flush: null, afterRestore: null, editable: null, changed: null };
    // Off only to time the editor against the browser's own undo: no steps
    // are kept, and Ctrl+Z is left to the browser.
    var enabled = true;
    // The steps that take each change of the text as it happens: the step
    // being made; after an undo or a redo, the steps on either side of the
    // text as it is now (whichever of the two is taken next, it takes the
    // text back from now on). None right after a load.
    var owners = [];

    function body() { return document.body; }
    function inBody(n) { return !!n && (n === body() || body().contains(n)); }

    function caretState() {
        var sel = document.getSelection();
        if (!sel || sel.rangeCount === 0) return null;
        var r = sel.getRangeAt(0);
        if (!inBody(r.startContainer) || !inBody(r.endContainer)) return null;
        return { s: r.startContainer, so: r.startOffset, e: r.endContainer, eo: r.endOffset };
    }

    function sameCaret(a, b) {
        return !!a && !!b && a.s === b.s && a.so === b.so && a.e === b.e && a.eo === b.eo;
    }

    function lengthOf(n) { return n.nodeType === 3 || n.nodeType === 8 ? n.length : n.childNodes.length; }

    // The nodes of a step are the nodes of the text as it was: they are back
    // in place when the caret goes back to them.
    function placeCaret(state) {
        var sel = document.getSelection();
        if (!sel) return;
        var r = document.createRange();
        if (state && inBody(state.s) && inBody(state.e)) {
            r.setStart(state.s, Math.min(state.so, lengthOf(state.s)));
            r.setEnd(state.e, Math.min(state.eo, lengthOf(state.e)));
        } else {
            r.setStart(body(), 0);
            r.collapse(true);
        }
        sel.removeAllRanges();
        sel.addRange(r);
    }

    // How many characters a node taken out of the text keeps.
    function sizeOfNode(n) {
        if (n.nodeType === 1) return n.outerHTML.length;
        return n.nodeType === 3 || n.nodeType === 8 ? n.length : 0;
    }

    function newStep(caret) {
        // moves: the child lists changed, in order; texts: text node -> its
        // text before the step; attrs: element -> (attribute -> its value
        // before the step, null when it had none).
        return { moves: [], texts: new Map(), attrs: new Map(), size: 0, caret: caret, kept: false, before: [] };
    }

    function grow(step, chars) {
        step.size += chars;
        if (step.kept) keptChars += chars;
    }

    // One change reported by the document, to each step that takes it. A
    // text or an attribute keeps only its value from before the step: taking
    // the step back puts that value, whatever came between.
    function note(r) {
        var i, step;
        if (r.type === 'characterData') {
            for (i = 0; i < owners.length; i++) {
                step = owners[i];
                if (step.texts.has(r.target)) continue;
                step.texts.set(r.target, r.oldValue === null ? '' : r.oldValue);
                grow(step, (r.oldValue || '').length + 1);
            }
        } else if (r.type === 'attributes') {
            // The body's own attributes (its editing state) are not text.
            if (r.target === body()) return;
            var key = (r.attributeNamespace || '') + ' ' + r.attributeName;
            for (i = 0; i < owners.length; i++) {
                step = owners[i];
                var values = step.attrs.get(r.target);
                if (!values) step.attrs.set(r.target, values = new Map());
                if (values.has(key)) continue;
                values.set(key, { ns: r.attributeNamespace, name: r.attributeName, value: r.oldValue });
                grow(step, key.length + (r.oldValue || '').length);
            }
        } else {
            var move = { parent: r.target, added: Array.prototype.slice.call(r.addedNodes),
                         removed: Array.prototype.slice.call(r.removedNodes),
                         prev: r.previousSibling, next: r.nextSibling };
            var chars = 8;
            for (i = 0; i < move.removed.length; i++) chars += sizeOfNode(move.removed[i]);
            for (i = 0; i < owners.length; i++) {
                owners[i].moves.push(move);
                grow(owners[i], chars);
            }
        }
    }

    function absorb(records) {
        if (!owners.length) return;
        for (var i = 0; i < records.length; i++) note(records[i]);
        trim();
    }

    var observer = new MutationObserver(absorb);
    function watch() {
        observer.observe(body(), { childList: true, subtree: true, characterData: true, characterDataOldValue: true,
                                   attributes: true, attributeOldValue: true });
    }
    // The changes the document has not reported yet go to their steps now.
    function takeChanges() { absorb(observer.takeRecords()); }

    // A step's changes taken back, latest first. Throws when the text is not
    // as the step left it (a node is not where the step put it).
    function takeBack(step) {
        for (var i = step.moves.length - 1; i >= 0; i--) {
            var m = step.moves[i];
            for (var a = m.added.length - 1; a >= 0; a--) {
                if (m.added[a].parentNode !== m.parent) throw new Error('history: a node moved');
                m.parent.removeChild(m.added[a]);
            }
            if (!m.removed.length) continue;
            var at = null;
            if (m.next) {
                if (m.next.parentNode !== m.parent) throw new Error('history: a node moved');
                at = m.next;
            } else if (m.prev) {
                if (m.prev.parentNode !== m.parent) throw new Error('history: a node moved');
                at = m.prev.nextSibling;
            }
            var back = document.createDocumentFragment();
            for (var k = 0; k < m.removed.length; k++) {
                // (A node the step took out is out of the text until then.)
                if (m.removed[k].parentNode && inBody(m.removed[k].parentNode)) throw new Error('history: a node moved');
                back.appendChild(m.removed[k]);
            }
            m.parent.insertBefore(back, at);
        }
        step.texts.forEach(function (text, node) {
            if (node.data !== text) node.data = text;
        });
        step.attrs.forEach(function (values, el) {
            values.forEach(function (v) {
                if (el.getAttributeNS(v.ns, v.name) === v.value) return;
                if (v.value === null) el.removeAttributeNS(v.ns, v.name);
                else el.setAttributeNS(v.ns, v.name, v.value);
            });
        });
    }

    // A child list that can be changed cheaply: node -> the node after or
    // before it, and the first and last node.
    function listOf(parent) {
        var list = { first: parent.firstChild, last: parent.lastChild, next: new Map(), prev: new Map() };
        for (var n = parent.firstChild; n; n = n.nextSibling) {
            list.next.set(n, n.nextSibling);
            list.prev.set(n, n.previousSibling);
        }
        return list;
    }
    function unlink(list, n) {
        if (!list.next.has(n)) return false;
        var before = list.prev.get(n), after = list.next.get(n);
        if (before) list.next.set(before, after); else list.first = after;
        if (after) list.prev.set(after, before); else list.last = before;
        list.next.delete(n);
        list.prev.delete(n);
        return true;
    }
    function link(list, n, at) { // before at; at the end when at is null
        var before = at ? list.prev.get(at) : list.last;
        list.next.set(n, at);
        list.prev.set(n, before);
        if (before) list.next.set(before, n); else list.first = n;
        if (at) list.prev.set(at, n); else list.last = n;
    }

    // Whether the text is again as it was before the step: the same nodes in
    // every child list the step changed, the same texts and attributes.
    function unchanged(step) {
        takeChanges();
        var same = true;
        step.texts.forEach(function (text, node) { if (node.data !== text) same = false; });
        step.attrs.forEach(function (values, el) {
            values.forEach(function (v) { if (el.getAttributeNS(v.ns, v.name) !== v.value) same = false; });
        });
        if (!same || !step.moves.length) return same;
        // A list that gained or lost nodes in all changed.
        var counts = new Map();
        step.moves.forEach(function (m) {
            counts.set(m.parent, (counts.get(m.parent) || 0) + m.added.length - m.removed.length);
        });
        counts.forEach(function (count) { if (count !== 0) same = false; });
        if (!same) return false;
        // Else each changed child list as it was, rebuilt from the list now
        // by the step's changes taken back, latest first.
        var lists = new Map();
        for (var i = step.moves.length - 1; i >= 0; i--) {
            var m = step.moves[i];
            var list = lists.get(m.parent);
            if (!list) lists.set(m.parent, list = listOf(m.parent));
            for (var a = m.added.length - 1; a >= 0; a--) if (!unlink(list, m.added[a])) return false;
            if (!m.removed.length) continue;
            var at = null;
            if (m.next) {
                if (!list.next.has(m.next)) return false;
                at = m.next;
            } else if (m.prev) {
                if (!list.next.has(m.prev)) return false;
                at = list.next.get(m.prev);
            }
            for (var k = 0; k < m.removed.length; k++) {
                if (list.next.has(m.removed[k])) return false;
                link(list, m.removed[k], at);
            }
        }
        lists.forEach(function (list, parent) {
            var was = list.first;
            for (var n = parent.firstChild; n && same; n = n.nextSibling, was = list.next.get(was))
                if (n !== was) same = false;
            if (was) same = false;
        });
        return same;
    }

    function isKept(step) { return step.kept; }

    function trim() {
        while (undoSteps.length + redoSteps.length > 1 && (undoSteps.length > MAX_STEPS || keptChars > MAX_CHARS)) {
            var dropped = undoSteps.length ? undoSteps.shift() : redoSteps.shift();
            dropped.kept = false;
            keptChars -= dropped.size;
            owners = owners.filter(function (s) { return s !== dropped; });
        }
    }

    function keep(stack, step) {
        stack.push(step);
        step.kept = true;
        keptChars += step.size;
        trim();
    }

    function take(stack) {
        var step = stack.pop();
        if (step) {
            step.kept = false;
            keptChars -= step.size;
        }
        return step;
    }

    function clearRedo() {
        while (redoSteps.length) take(redoSteps);
        owners = owners.filter(isKept);
    }

    function clear() {
        observer.takeRecords();
        undoSteps = [];
        redoSteps = [];
        keptChars = 0;
        owners = [];
        typing = null;
        pendingInput = null;
    }

    // Takes a step back; gives the step that brings it again, whose caret is
    // the caret now. The text is left as it was when the step cannot be taken
    // back (the history no longer matches the text): nothing is kept then.
    function walk(step) {
        var again = newStep(caretState());
        owners = [again];
        try {
            takeBack(step);
            takeChanges();
            return again;
        } catch (e) {
            try {
                takeChanges();
                owners = [];
                takeBack(again);
                observer.takeRecords();
            } catch (ignored) { /* nothing more to put back */ }
            clear();
            return null;
        }
    }

    // Undo (from the undo steps to the redo steps) or redo (the other way):
    // the last step of `from` is taken back and goes to `to` as its opposite;
    // the caret goes where it was when the step began.
    function move(from, to) {
        settle();
        if (!from.length) return false;
        typing = null;
        if (hooks.flush) hooks.flush();
        takeChanges();
        var step = take(from);
        var opposite = walk(step);
        if (!opposite) return false;
        keep(to, opposite);
        owners = [from[from.length - 1], opposite].filter(function (s) { return s && s.kept; });
        placeCaret(step.caret);
        if (hooks.afterRestore) hooks.afterRestore();
        return true;
    }

    // A step begun for the browser's input whose default was then prevented
    // (a key that types nothing) goes when it changed nothing.
    var pendingInput = null;
    function settle() {
        var step = pendingInput;
        pendingInput = null;
        if (step && undoSteps[undoSteps.length - 1] === step && unchanged(step)) {
            cancel(step);
            typing = null;
        }
    }

    function undo() { return move(undoSteps, redoSteps); }
    function redo() { return move(redoSteps, undoSteps); }

    function editable() { return hooks.editable ? hooks.editable() : body().getAttribute('contenteditable') === 'true'; }

    // A new step from the text as it is now; gives it, so that a command that
    // changed nothing can take it back (see command). What was undone can be
    // redone until the text really changes.
    function begin() {
        settle();
        typing = null;
        // A text still being loaded in steps is completed first.
        if (hooks.flush) hooks.flush();
        takeChanges();
        var step = newStep(caretState());
        step.before = owners;
        keep(undoSteps, step);
        owners = [step];
        return step;
    }

    // Drops a step begun for a change that did not happen: the changes that
    // come next go where they went before it.
    function cancel(step) {
        var i = undoSteps.lastIndexOf(step);
        if (i < 0) return;
        undoSteps.splice(i, 1);
        step.kept = false;
        keptChars -= step.size;
        if (owners.length === 1 && owners[0] === step) owners = step.before.filter(isKept);
    }

    var TYPING = {
        insertText: 'text', insertReplacementText: 'text', insertCompositionText: 'text',
        insertParagraph: 'text', insertLineBreak: 'text',
        deleteContentBackward: 'back', deleteWordBackward: 'back', deleteSoftLineBackward: 'back',
        deleteHardLineBackward: 'back',
        deleteContentForward: 'forward', deleteWordForward: 'forward', deleteSoftLineForward: 'forward',
        deleteHardLineForward: 'forward'
    };

    window.mureloHistory = {
        hooks: hooks,
        setEnabled: function (on) {
            clear();
            enabled = !!on;
            if (enabled) watch();
            else observer.disconnect();
            return true;
        },
        undo: undo,
        redo: redo,
        canUndo: function () { return undoSteps.length > 0; },
        canRedo: function () { return redoSteps.length > 0; },
        // A new text is loaded: nothing before it can be taken back.
        clear: clear,
        // The last step goes when the text is again as it was before it (a
        // command that was cancelled after it began).
        dropIfUnchanged: function () {
            var last = undoSteps[undoSteps.length - 1];
            if (last && unchanged(last)) cancel(last);
        },
        // Runs fn, a change made by our script, as one step of its own; a
        // command that leaves the text as it was makes none (and typing
        // around it goes on in its step).
        command: function (fn) {
            if (commandDepth > 0 || !enabled) return fn();
            var wasTyping = typing, wasEnd = typedEnd;
            var step = begin();
            commandDepth++;
            try {
                return fn();
            } finally {
                commandDepth--;
                if (unchanged(step)) {
                    cancel(step);
                    typing = wasTyping;
                    typedEnd = wasEnd;
                } else {
                    clearRedo();
                }
            }
        }
    };
    watch();

    // Typing goes on in one step while the caret stays where the last key
    // left it; anything else the browser does to the text is a step of its own.
    document.addEventListener('beforeinput', function (e) {
        if (!enabled) return;
        if (e.inputType === 'historyUndo' || e.inputType === 'historyRedo') {
            e.preventDefault();
            if (editable() && (e.inputType === 'historyUndo' ? undo() : redo()) && hooks.changed) hooks.changed();
            return;
        }
        if (commandDepth > 0 || !editable()) return;
        var kind = TYPING[e.inputType] || null;
        if (kind && kind === typing && sameCaret(typedEnd, caretState())) return;
        pendingInput = begin();
        typing = kind;
    }, true);
    // Listened to after the page module's own handlers, which may still move the caret.
    document.addEventListener('input', function () {
        if (!enabled) return;
        if (pendingInput) {
            pendingInput = null;
            clearRedo();
        }
        typedEnd = typing ? caretState() : null;
    }, false);
    document.addEventListener('keydown', function (e) {
        if (!enabled || !e.ctrlKey || e.altKey || e.metaKey) return;
        var k = (e.key || '').toLowerCase();
        var isUndo = (k === 'z' || e.code === 'KeyZ') && !e.shiftKey;
        var isRedo = ((k === 'z' || e.code === 'KeyZ') && e.shiftKey) || ((k === 'y' || e.code === 'KeyY') && !e.shiftKey);
        if (!isUndo && !isRedo) return;
        // The browser's own history never acts: it knows nothing of our changes.
        e.preventDefault();
        e.stopImmediatePropagation();
        if (!editable()) return;
        if ((isUndo ? undo() : redo()) && hooks.changed) hooks.changed();
    }, true);
})();
