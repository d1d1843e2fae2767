// Frame requests of the shell, run in the shell's isolated script world of the top document.
// One FIFO queue for all frames (so each frame's requests keep their order, and a move into
// "main" reaches the game before the "online" refresh issued after it): a request is issued
// when the previous request's frame has loaded (its element's load event) or after kTimeoutMs.
(function () {
    'use strict';
    if (window.varselFrames) return;
    var kTimeoutMs = 5000;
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

    // One queue for all frames: the game must see a move into "main" before the "online"
    // refresh that follows it, so a request waits for the previous one whatever its frame.
    var queue = {items: [], busy: false, timer: 0, frame: null, forced: false};

    // `timedOut`: the wait ended by the time-out; the next request then goes even into a frame
    // that is still loading, so a page that never finishes cannot hold the queue for good.
    function settle(timedOut) {
        if (queue.timer) clearTimeout(queue.timer);
        queue.timer = 0;
        queue.busy = false;
        queue.frame = null;
        queue.forced = timedOut === true;
        pump();
    }

    function startWait(el) {
        queue.busy = true;
        queue.frame = el;
        queue.timer = setTimeout(function () { settle(true); }, kTimeoutMs);
    }

    function watch(el) {
        if (watched.has(el)) return;
        watched.add(el);
        el.addEventListener('load', function () {
            if (queue.busy && queue.frame === el) settle();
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

    // The frame is still loading a document of its own (the frameset's first load of it, or a
    // page the user opened): that load counts as the previous request.
    function loading(el) {
        try {
            var d = el.contentDocument;
            if (!d) return false;
            if (d.readyState !== 'complete') return true;
            return d.URL === 'about:blank' && !!el.getAttribute('src');
        } catch (e) {
            return false;
        }
    }

    var topWait = 'none';  // 'none', 'waiting', 'over'

    function pump() {
        // Until the frameset itself has loaded (at most kTimeoutMs), its frames may not exist.
        if (document.readyState !== 'complete' && topWait !== 'over') {
            if (topWait === 'none') {
                topWait = 'waiting';
                var go = function () {
                    if (topWait === 'over') return;
                    topWait = 'over';
                    pump();
                };
                window.addEventListener('load', go);
                setTimeout(go, kTimeoutMs);
            }
            return;
        }
        while (!queue.busy && queue.items.length) {
            var el = findFrame(queue.items[0].name);
            if (!el) {  // no such frame in this page: the request is dropped
                queue.items.shift();
                continue;
            }
            watch(el);
            if (!queue.forced && loading(el)) {
                startWait(el);
                return;
            }
            queue.forced = false;
            var entry = queue.items.shift();
            startWait(el);
            try {
                if (entry.kind === 'get')
                    el.contentWindow.location.href = resolve(entry.url, baseOf(el));
                else
                    submit(el, entry.name, entry);
            } catch (e) {
                clearTimeout(queue.timer);
                queue.timer = 0;
                queue.busy = false;
                queue.frame = null;
            }
        }
    }

    window.varselFrames = {
        navigate: function (name, url) {
            queue.items.push({kind: 'get', name: name, url: url});
            pump();
        },
        post: function (name, url, fields) {
            queue.items.push({kind: 'post', name: name, url: url, fields: fields});
            pump();
        },
    };
})();
