// Frame requests of the shell, run in the shell's isolated script world of the top document.
// One FIFO queue for all frames (so each frame's requests keep their order, and a move into
// "main" reaches the game before the "online" refresh issued after it): a request is issued
// once the server has answered the one before it, or after kTimeoutMs. An answer has come when
// the frame shows a new document (its navigation committed) or its load event fired; the
// images and styles of the answer are not waited for. A request given with a report token is
// reported on the console once the queue lets it go: token + ":answered", ":timeout" or
// ":dropped".
(function () {
    'use strict';
    if (window.varselFrames) return;
    var kTimeoutMs = 5000;
    // No event tells the parent that a frame's navigation committed: it looks this often.
    var kPollMs = 10;
    var watched = new WeakSet();

    // The frame or iframe of that name in the top document or in a same-origin frame of it.
    function findFrame(name) {
        var pending = [document];
        while (pending.length) {
            var doc = pending.shift();
            var list = doc.querySelectorAll('frame, iframe');
            for (var i = 0; i < list.length; ++i)
                if (list[i].name === name) return list[i];
            for (var k = 0; k < list.length; ++k) {
                try {
                    if (list[k].contentDocument) pending.push(list[k].contentDocument);
                } catch (e) { /* another origin */ }
            }
        }
        return null;
    }

    // The address of the frame's current document, to resolve relative requests against.
    function baseOf(el) {
        try {
            var d = el.contentDocument;
            if (d && d.baseURI && d.baseURI.indexOf('about:') !== 0) return d.baseURI;
        } catch (e) { /* another origin: fall back to the frame's source */ }
        if (el.src) return el.src;
        return document.baseURI;
    }

    function resolve(url, base) {
        try {
            return new URL(url, base).href;
        } catch (e) {
            return url;
        }
    }

    // The frame's document; null when it belongs to another origin.
    function documentOf(el) {
        try {
            return el.contentDocument;
        } catch (e) {
            return null;
        }
    }

    // The frame still shows the empty document it starts with while its own source loads.
    function firstLoadPending(el, doc) {
        var src = el.getAttribute('src');
        return doc.URL === 'about:blank' && !!src && src !== 'about:blank';
    }

    // One queue for all frames: the game must see a move into "main" before the "online"
    // refresh that follows it, so a request waits for the previous one whatever its frame.
    // `before`: the frame's document when the wait began.
    // `entry`: the request waited for (none while a frame's own first load is).
    var queue = {items: [], busy: false, timer: 0, poll: 0, frame: null, before: null,
                 forced: false, entry: null};

    function report(entry, how) {
        if (entry && entry.report) console.debug(entry.report + ':' + how);
    }

    // The frame waited for shows another document than when the wait began (a frame of another
    // origin only from the moment it leaves ours; after that its load event tells).
    function answered() {
        var doc = documentOf(queue.frame);
        if (doc === queue.before) return false;
        return !doc || !firstLoadPending(queue.frame, doc);
    }

    function stopWait(how) {
        if (queue.timer) clearTimeout(queue.timer);
        if (queue.poll) clearInterval(queue.poll);
        var entry = queue.entry;
        queue.timer = 0;
        queue.poll = 0;
        queue.busy = false;
        queue.frame = null;
        queue.before = null;
        queue.entry = null;
        report(entry, how);
    }

    // `timedOut`: the wait ended by the time-out; the next request then goes even into a frame
    // that is still loading, so a page that never answers cannot hold the queue for good.
    function settle(timedOut) {
        stopWait(timedOut === true ? 'timeout' : 'answered');
        queue.forced = timedOut === true;
        pump();
    }

    function startWait(el, entry) {
        queue.busy = true;
        queue.entry = entry || null;
        queue.frame = el;
        queue.before = documentOf(el);
        queue.timer = setTimeout(function () { settle(true); }, kTimeoutMs);
        queue.poll = setInterval(function () {
            if (answered()) settle();
        }, kPollMs);
    }

    function watch(el) {
        if (watched.has(el)) return;
        watched.add(el);
        el.addEventListener('load', function () {
            // Not the late load of the document shown when the wait began.
            if (!queue.busy || queue.frame !== el) return;
            var doc = documentOf(el);
            if (!doc || doc !== queue.before) settle();
        });
    }

    function fill(doc, form, fields) {
        for (var i = 0; i < fields.length; ++i) {
            var input = doc.createElement('input');
            input.type = 'hidden';
            input.name = fields[i][0];
            input.value = fields[i][1];
            form.appendChild(input);
        }
    }

    // The form is built inside the frame's own document when it can be reached (a form in a
    // frameset document is never submitted), else in the top document aimed at the frame.
    function submit(el, name, entry) {
        var doc = null;
        try {
            doc = el.contentDocument;
        } catch (e) { /* another origin */ }
        var inFrame = !!(doc && (doc.body || doc.documentElement));
        if (!inFrame) doc = document;
        var form = doc.createElement('form');
        form.method = 'post';
        form.enctype = 'application/x-www-form-urlencoded';
        form.acceptCharset = 'windows-1251';
        form.target = inFrame ? '_self' : name;
        form.action = resolve(entry.url, document.baseURI);
        form.style.display = 'none';
        fill(doc, form, entry.fields);
        (doc.body || doc.documentElement).appendChild(form);
        form.submit();
    }

    // The frame's own first document (the frameset's load of it) has not come yet: that load
    // counts as the request before.
    function loading(el) {
        var doc = documentOf(el);
        return !!doc && firstLoadPending(el, doc);
    }

    var topWait = 'none';  // 'none', 'waiting', 'over'

    function pump() {
        // Until the frameset itself has been read (at most kTimeoutMs), its frames may not exist.
        if (document.readyState === 'loading' && topWait !== 'over') {
            if (topWait === 'none') {
                topWait = 'waiting';
                var go = function () {
                    if (topWait === 'over') return;
                    topWait = 'over';
                    pump();
                };
                document.addEventListener('DOMContentLoaded', go);
                setTimeout(go, kTimeoutMs);
            }
            return;
        }
        while (!queue.busy && queue.items.length) {
            var el = findFrame(queue.items[0].name);
            if (!el) {  // no such frame in this page: the request is dropped
                report(queue.items.shift(), 'dropped');
                continue;
            }
            watch(el);
            if (!queue.forced && loading(el)) {
                startWait(el);
                return;
            }
            queue.forced = false;
            var entry = queue.items.shift();
            startWait(el, entry);
            try {
                if (entry.kind === 'get')
                    el.contentWindow.location.href = resolve(entry.url, baseOf(el));
                else
                    submit(el, entry.name, entry);
            } catch (e) {
                stopWait('dropped');
            }
        }
    }

    window.varselFrames = {
        navigate: function (name, url) {
            queue.items.push({kind: 'get', name: name, url: url});
            pump();
        },
        post: function (name, url, fields, report) {
            queue.items.push({kind: 'post', name: name, url: url, fields: fields,
                              report: report || ''});
            pump();
        },
    };
})();
