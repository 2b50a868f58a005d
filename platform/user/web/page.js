// The page side of the web backend (web_backend.cpp calls Module.vekPage on
// the page's own thread): one figure per window, its title above a canvas;
// painting copies the changed rectangle out of the program's memory onto
// the canvas; key, mouse and wheel events of a focused canvas go to
// vek_web_input with the numbers web_input.h reads. Loaded before the
// program's own script, on the page and in every worker (where it does
// nothing).
if (typeof document !== 'undefined') {
  Module.vekPage = (function () {
    const kinds = {keyDown: 1, keyUp: 2, mouseDown: 3, mouseUp: 4, mouseMove: 5, wheel: 6,
                   blur: 7, close: 8};
    const windows = new Map();
    let focused = false;

    // Once the program has ended, its code is not called again.
    function send(id, kind, a, x, y, buttons, modifiers) {
      if (ABORT || runtimeExited) return;
      Module['_vek_web_input'](id, kind, a, x, y, buttons, modifiers);
    }
    function modifiers(e) {
      return (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0);
    }
    // Canvas pixels, also when the page scales the canvas.
    function at(canvas, e) {
      const r = canvas.getBoundingClientRect();
      return [Math.floor((e.clientX - r.left) * canvas.width / r.width),
              Math.floor((e.clientY - r.top) * canvas.height / r.height)];
    }
    // The code point a key types when its name is one character.
    function codePoint(key) {
      const chars = Array.from(key);
      return chars.length === 1 ? chars[0].codePointAt(0) : 0;
    }

    function listen(id, canvas) {
      const key = (kind) => (e) => {
        if (e.metaKey) return;
        e.preventDefault();
        send(id, kind, e.keyCode, codePoint(e.key), 0, 0, modifiers(e));
      };
      canvas.addEventListener('keydown', key(kinds.keyDown));
      canvas.addEventListener('keyup', key(kinds.keyUp));
      const mouse = (kind) => (e) => {
        const [x, y] = at(canvas, e);
        if (kind === kinds.mouseDown) {
          canvas.focus();
          e.preventDefault();
        }
        send(id, kind, e.button, x, y, e.buttons, modifiers(e));
      };
      canvas.addEventListener('mousedown', mouse(kinds.mouseDown));
      canvas.addEventListener('mouseup', mouse(kinds.mouseUp));
      canvas.addEventListener('mousemove', mouse(kinds.mouseMove));
      canvas.addEventListener('wheel', (e) => {
        e.preventDefault();
        const [x, y] = at(canvas, e);
        send(id, kinds.wheel, e.deltaY < 0 ? 1 : -1, x, y, e.buttons, modifiers(e));
      }, {passive: false});
      canvas.addEventListener('contextmenu', (e) => e.preventDefault());
      canvas.addEventListener('blur', () => send(id, kinds.blur, 0, 0, 0, 0, 0));
    }

    return {
      screenWidth() { return window.screen.width; },
      screenHeight() { return window.screen.height; },

      open(id, title, width, height) {
        const figure = document.createElement('figure');
        figure.className = 'vek-window';
        figure.hidden = true;
        const caption = document.createElement('figcaption');
        const name = document.createElement('span');
        name.className = 'vek-title';
        name.textContent = title;
        const close = document.createElement('button');
        close.className = 'vek-close';
        close.title = 'Close';
        close.textContent = '\u2715';
        close.addEventListener('click', () => send(id, kinds.close, 0, 0, 0, 0, 0));
        caption.append(name, close);
        if (title === '') caption.hidden = true;
        const canvas = document.createElement('canvas');
        canvas.width = width;
        canvas.height = height;
        canvas.tabIndex = 0;
        canvas.dataset.vekWindow = String(id);
        const context = canvas.getContext('2d');
        context.fillStyle = '#000';
        context.fillRect(0, 0, width, height);
        listen(id, canvas);
        figure.append(caption, canvas);
        (document.getElementById('vek-windows') || document.body).appendChild(figure);
        windows.set(id, {figure, canvas, context});
      },

      show(id) {
        const w = windows.get(id);
        if (!w) return;
        w.figure.hidden = false;
        if (!focused) {
          focused = true;
          w.canvas.focus();
        }
      },

      paint(id, pointer, x, y, width, height) {
        const w = windows.get(id);
        if (!w) return;
        const bytes = new Uint8ClampedArray(width * height * 4);
        // The memory is shared with the workers; ImageData wants its own copy.
        bytes.set(new Uint8Array(wasmMemory.buffer, pointer, bytes.length));
        w.context.putImageData(new ImageData(bytes, width, height), x, y);
      },

      // The canvas stays with its last picture; it no longer takes input.
      close(id) {
        const w = windows.get(id);
        if (!w) return;
        w.figure.classList.add('vek-closed');
        w.canvas.tabIndex = -1;
        windows.delete(id);
      },

      messageBox(text, caption) {
        window.alert(caption ? caption + '\n\n' + text : text);
      },
    };
  })();
}
