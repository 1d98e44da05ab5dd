// The section editor's undo history. Our page module changes the text
// through the document (inserts, deletes, table and list keys), and such
// changes never reach the browser's own undo stack: undoing there would skip
// them, or take back typing made before them and leave them in place. So the
// editor keeps one history of its own for every change, typed or made by a
// command: each step keeps the text and the caret as they were before it, and
// Ctrl+Z, Ctrl+Shift+Z (and the platform's redo key, when it reaches the
// page) walk these steps; the browser's own history is never used.
// Runs in the application's script world, after blocks.js and before the
// page module, which calls it and gives it its hooks.
(function () {
    'use strict';
    var MAX_STEPS = 200;
    var MAX_CHARS = 64 * 1024 * 1024; // of all kept texts together
    var undoSteps = [], redoSteps = [];
    var keptChars = 0;
    var typing = null;   // the kind of the typing step still open ('text', 'back', 'forward')
    var typedEnd = null; // the caret right after that step's last input
    var commandDepth = 0; // inside a command: its own input events make no step
    var hooks = { flush: null, afterRestore: null, editable: null, changed: null };

    function body() { return document.body; }

    // The child indexes from the body down to node; null when it is not in the body.
    function pathOf(node) {
        var path = [];
        while (node && node !== body()) {
            var parent = node.parentNode;
            if (!parent) return null;
            path.unshift(Array.prototype.indexOf.call(parent.childNodes, node));
            node = parent;
        }
        return node === body() ? path : null;
    }

    function nodeAt(path) {
        var n = body();
        for (var i = 0; i < path.length; i++) {
            n = n.childNodes[path[i]];
            if (!n) return null;
        }
        return n;
    }

    function caretState() {
        var sel = document.getSelection();
        if (!sel || sel.rangeCount === 0) return null;
        var r = sel.getRangeAt(0);
        var s = pathOf(r.startContainer), e = pathOf(r.endContainer);
        if (!s || !e) return null;
        return { s: s, so: r.startOffset, e: e, eo: r.endOffset };
    }

    function sameCaret(a, b) {
        return !!a && !!b && a.so === b.so && a.eo === b.eo && a.s.join() === b.s.join() && a.e.join() === b.e.join();
    }

    function lengthOf(n) { return n.nodeType === 3 || n.nodeType === 8 ? n.length : n.childNodes.length; }

    function placeCaret(state) {
        var sel = document.getSelection();
        if (!sel) return;
        var s = state ? nodeAt(state.s) : null, e = state ? nodeAt(state.e) : null;
        var r = document.createRange();
        if (s && e) {
            r.setStart(s, Math.min(state.so, lengthOf(s)));
            r.setEnd(e, Math.min(state.eo, lengthOf(e)));
        } else {
            r.setStart(body(), 0);
            r.collapse(true);
        }
        sel.removeAllRanges();
        sel.addRange(r);
    }

    // The markup of one node of the body, as the body's own markup writes it.
    function markupOf(n) {
        if (n.nodeType === 1) return n.outerHTML;
        if (n.nodeType === 3)
            return n.data.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/\u00a0/g, '&nbsp;');
        if (n.nodeType === 8) return '<!--' + n.data + '-->';
        return '';
    }

    // The text kept node by node (the body's children), so that an undo puts
    // back only the nodes that differ: a large section is not laid out anew.
    function partsOf() {
        var parts = [];
        for (var n = body().firstChild; n; n = n.nextSibling) parts.push(markupOf(n));
        return parts;
    }

    function sizeOf(parts) {
        var size = 0;
        for (var i = 0; i < parts.length; i++) size += parts[i].length;
        return size;
    }

    function sameParts(a, b) {
        if (a.length !== b.length) return false;
        for (var i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
        return true;
    }

    function unchanged(step) { return sameParts(step.parts, partsOf()); }

    function snapshot() {
        // A text still being loaded in steps is completed first.
        if (hooks.flush) hooks.flush();
        var parts = partsOf();
        return { parts: parts, size: sizeOf(parts), caret: caretState() };
    }

    function keep(stack, step) {
        stack.push(step);
        keptChars += step.size;
        while (undoSteps.length + redoSteps.length > 1 && (undoSteps.length > MAX_STEPS || keptChars > MAX_CHARS)) {
            var dropped = undoSteps.length ? undoSteps.shift() : redoSteps.shift();
            keptChars -= dropped.size;
        }
    }

    function take(stack) {
        var step = stack.pop();
        if (step) keptChars -= step.size;
        return step;
    }

    function clearRedo() {
        while (redoSteps.length) take(redoSteps);
    }

    // Puts a kept text back: the nodes that differ from it, parsed where
    // nothing in them runs or loads, replace those of the body; the caret
    // goes where it was.
    function restore(step) {
        var now = partsOf(), want = step.parts;
        var first = 0;
        while (first < now.length && first < want.length && now[first] === want[first]) first++;
        var tail = 0;
        while (tail < now.length - first && tail < want.length - first &&
               now[now.length - 1 - tail] === want[want.length - 1 - tail])
            tail++;
        var inert = document.implementation.createHTMLDocument('');
        inert.body.innerHTML = want.slice(first, want.length - tail).join('');
        var nodes = document.importNode(inert.body, true);
        var f = document.createDocumentFragment();
        while (nodes.firstChild) f.appendChild(nodes.firstChild);
        var at = body().childNodes[first] || null;
        for (var k = first; k < now.length - tail; k++) {
            var gone = at;
            at = at.nextSibling;
            body().removeChild(gone);
        }
        body().insertBefore(f, at);
        placeCaret(step.caret);
        if (hooks.afterRestore) hooks.afterRestore();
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

    function undo() {
        settle();
        if (!undoSteps.length) return false;
        typing = null;
        keep(redoSteps, snapshot());
        restore(take(undoSteps));
        return true;
    }

    function redo() {
        settle();
        if (!redoSteps.length) return false;
        typing = null;
        keep(undoSteps, snapshot());
        restore(take(redoSteps));
        return true;
    }

    function editable() { return hooks.editable ? hooks.editable() : body().getAttribute('contenteditable') === 'true'; }

    // A new step from the text as it is now; gives it, so that a command that
    // changed nothing can take it back (see command). What was undone can be
    // redone until the text really changes.
    function begin() {
        settle();
        typing = null;
        var step = snapshot();
        keep(undoSteps, step);
        return step;
    }

    // Drops a step begun for a change that did not happen.
    function cancel(step) {
        var i = undoSteps.lastIndexOf(step);
        if (i < 0) return;
        undoSteps.splice(i, 1);
        keptChars -= step.size;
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
        undo: undo,
        redo: redo,
        canUndo: function () { return undoSteps.length > 0; },
        canRedo: function () { return redoSteps.length > 0; },
        // A new text is loaded: nothing before it can be taken back.
        clear: function () {
            undoSteps = [];
            redoSteps = [];
            keptChars = 0;
            typing = null;
        },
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
            if (commandDepth > 0) return fn();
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

    // Typing goes on in one step while the caret stays where the last key
    // left it; anything else the browser does to the text is a step of its own.
    document.addEventListener('beforeinput', function (e) {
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
        if (pendingInput) {
            pendingInput = null;
            clearRedo();
        }
        typedEnd = typing ? caretState() : null;
    }, false);
    document.addEventListener('keydown', function (e) {
        if (!e.ctrlKey || e.altKey || e.metaKey) return;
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
