// Frame requests of the shell, run in the shell's isolated script world of the top document.
// One FIFO queue per frame name: a request is issued when the frame's previous load ended (its
// element's load event) or after kTimeoutMs, so back-to-back requests reach the server in order.
(function () {
    'use strict';
    if (window.varselFrames) return;
    var kTimeoutMs = 5000;
    var queues = Object.create(null);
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

    function queueOf(name) {
        var q = queues[name];
        if (!q) q = queues[name] = {items: [], busy: false, timer: 0};
        return q;
    }

    function settle(name) {
        var q = queueOf(name);
        if (q.timer) clearTimeout(q.timer);
        q.timer = 0;
        q.busy = false;
        pump(name);
    }

    function watch(el, name) {
        if (watched.has(el)) return;
        watched.add(el);
        el.addEventListener('load', function () {
            if (queueOf(name).busy) settle(name);
        });
    }

    function submit(el, name, entry) {
        var form = document.createElement('form');
        form.method = 'post';
        form.enctype = 'application/x-www-form-urlencoded';
        form.acceptCharset = 'windows-1251';
        form.target = name;
        form.action = resolve(entry.url, document.baseURI);
        form.style.display = 'none';
        for (var i = 0; i < entry.fields.length; ++i) {
            var input = document.createElement('input');
            input.type = 'hidden';
            input.name = entry.fields[i][0];
            input.value = entry.fields[i][1];
            form.appendChild(input);
        }
        (document.body || document.documentElement).appendChild(form);
        form.submit();
        setTimeout(function () { form.remove(); }, 0);
    }

    function pump(name) {
        var q = queueOf(name);
        while (!q.busy && q.items.length) {
            var entry = q.items.shift();
            var el = findFrame(name);
            if (!el) continue;  // no such frame in this page: the request is dropped
            watch(el, name);
            q.busy = true;
            q.timer = setTimeout(function () { settle(name); }, kTimeoutMs);
            try {
                if (entry.kind === 'get')
                    el.contentWindow.location.href = resolve(entry.url, baseOf(el));
                else
                    submit(el, name, entry);
            } catch (e) {
                clearTimeout(q.timer);
                q.timer = 0;
                q.busy = false;
            }
        }
    }

    window.varselFrames = {
        navigate: function (name, url) {
            queueOf(name).items.push({kind: 'get', url: url});
            pump(name);
        },
        post: function (name, url, fields) {
            queueOf(name).items.push({kind: 'post', url: url, fields: fields});
            pump(name);
        },
    };
})();
