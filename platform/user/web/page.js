// The page side of the web backend (web_backend.cpp calls Module.vekPage on
// the page's own thread): one figure per window, its title above a canvas;
// painting copies the changed rectangle out of the program's memory onto
// the canvas; key, mouse and wheel events of a focused canvas go to
// vek_web_input with the numbers web_input.h reads. Dialogs are the page's
// own (web_dialogs.h): each has a number, and vek_web_answer takes the
// user's answer back. The files the program writes are listed under its
// windows with download links. Loaded before the program's own script, on
// the page and in every worker (where it does nothing).
if (typeof document !== 'undefined') {
  Module.vekPage = (function () {
    const kinds = {keyDown: 1, keyUp: 2, mouseDown: 3, mouseUp: 4, mouseMove: 5, wheel: 6,
                   blur: 7, close: 8, menu: 9};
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

    // The window menu: its entries ("id<TAB>text" lines) in a list that the
    // caption's menu button opens; an entry goes to the window as a command.
    function addMenu(id, caption, menu) {
      const entries = menu.split('\n').filter(Boolean).map((line) => line.split('\t'));
      if (entries.length === 0 || caption.querySelector('.vek-menu')) return;
      const holder = document.createElement('details');
      holder.className = 'vek-menu';
      const button = document.createElement('summary');
      button.title = 'Window menu';
      button.textContent = '\u2630';
      const list = document.createElement('menu');
      // (No destructuring in the loop's head: the toolchain's minifier drops it.)
      for (const entry of entries) {
        const command = entry[0], text = entry[1];
        const item = document.createElement('li');
        const choose = document.createElement('button');
        choose.textContent = text;
        choose.dataset.vekCommand = command;
        choose.addEventListener('click', () => {
          holder.open = false;
          send(id, kinds.menu, Number(command), 0, 0, 0, 0);
        });
        item.append(choose);
        list.append(item);
      }
      holder.append(button, list);
      caption.prepend(holder);
    }

    const dialogs = pageDialogs(send);
    const files = writtenFiles();
    const printing = printedPage();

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

      show(id, menu) {
        const w = windows.get(id);
        if (!w) return;
        addMenu(id, w.figure.querySelector('figcaption'), menu);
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

      messageBox: dialogs.messageBox,
      fileDialog: dialogs.fileDialog,
      dropDialog: dialogs.drop,
      downloadWhenWritten: files.downloadWhenWritten,
      print: printing.print,
    };
  })();
}

// ---- Dialogs -------------------------------------------------------------------------
// One <dialog> a request, shown modal; the program waits until it is
// answered (OK, a file, a name, or Cancel and Escape: cancelled).
function pageDialogs(send) {
  const open = new Map();

  function answer(number, chosen, text) {
    const dialog = open.get(number);
    if (!dialog) return;
    open.delete(number);
    dialog.close();
    dialog.remove();
    if (ABORT || runtimeExited) return;
    ccall('vek_web_answer', null, ['number', 'number', 'string'], [number, chosen ? 1 : 0, text]);
  }

  function make(number, kind, heading) {
    const dialog = document.createElement('dialog');
    dialog.className = 'vek-dialog';
    dialog.dataset.vekDialog = kind;
    dialog.dataset.vekNumber = String(number);
    const title = document.createElement('h2');
    title.textContent = heading;
    const form = document.createElement('form');
    form.method = 'dialog';
    dialog.append(title, form);
    dialog.addEventListener('cancel', (e) => {
      e.preventDefault();
      answer(number, false, '');
    });
    open.set(number, dialog);
    return {dialog, form};
  }

  function button(text, name, onClick) {
    const b = document.createElement('button');
    b.type = 'button';
    b.textContent = text;
    b.name = name;
    b.addEventListener('click', onClick);
    return b;
  }

  function show(dialog) {
    document.body.appendChild(dialog);
    dialog.showModal();
  }

  // The chosen file goes into the program's file system under /uploads;
  // the program then reads it by that name, as a chosen file on the desktop.
  async function upload(number, file) {
    const bytes = new Uint8Array(await file.arrayBuffer());
    if (!open.has(number) || ABORT || runtimeExited) return;
    const path = '/uploads/' + file.name.replace(/\//g, '_');
    try {
      FS.mkdirTree('/uploads');
    } catch (e) {
      // already there
    }
    writtenFiles.quietly(() => FS.writeFile(path, bytes));
    answer(number, true, path);
  }

  return {
    messageBox(number, text, caption) {
      const {dialog, form} = make(number, 'message', caption);
      const words = document.createElement('p');
      words.textContent = text;
      form.append(words, button('OK', 'ok', () => answer(number, true, '')));
      show(dialog);
    },

    // Open: a file input (the user's click opens the browser's picker).
    // Save: a name, written in the working folder and then downloaded.
    fileDialog(number, save, heading, accept) {
      const {dialog, form} = make(number, save ? 'save' : 'open', heading);
      const input = document.createElement('input');
      input.name = 'file';
      if (save) {
        input.type = 'text';
        input.placeholder = 'File name';
        const ok = button('Save', 'save', () => {
          const name = input.value.trim().replace(/\//g, '_');
          if (name === '') return;
          const cwd = FS.cwd();
          answer(number, true, (cwd.endsWith('/') ? cwd : cwd + '/') + name);
        });
        input.addEventListener('keydown', (e) => {
          if (e.key === 'Enter') {
            e.preventDefault();
            ok.click();
          }
        });
        form.append(input, ok);
      } else {
        input.type = 'file';
        if (accept) input.accept = accept;
        input.addEventListener('change', () => {
          if (input.files.length > 0) upload(number, input.files[0]);
        });
        // The browser's picker closed without a file: the dialog is cancelled.
        input.addEventListener('cancel', () => answer(number, false, ''));
        form.append(input);
      }
      form.append(button('Cancel', 'cancel', () => answer(number, false, '')));
      show(dialog);
      input.focus();
    },

    // The program gave up on the dialog (its window closed).
    drop(number) {
      const dialog = open.get(number);
      if (!dialog) return;
      open.delete(number);
      dialog.close();
      dialog.remove();
    },
  };
}

// ---- Files the program writes ------------------------------------------------------
// Every file the program writes and closes (the library's files are put in
// place by a rename from a hidden temporary) is listed with a download link
// holding its contents at that moment. A save dialog's file is downloaded
// as soon as it is written.
function writtenFiles() {
  const changed = new Set();
  const downloads = new Set();
  const links = new Map();
  const temporary = /\/\.[^/]*\.vek-\d+-\d+\.tmp$/;

  function list() {
    let section = document.getElementById('vek-files');
    if (!section) {
      section = document.createElement('section');
      section.id = 'vek-files';
      const heading = document.createElement('h2');
      heading.textContent = 'Files the program wrote';
      section.append(heading, document.createElement('ul'));
      document.body.appendChild(section);
    }
    section.hidden = false;
    return section.querySelector('ul');
  }

  function written(path) {
    let bytes;
    try {
      bytes = FS.readFile(path);
    } catch (e) {
      return;
    }
    let link = links.get(path);
    if (link) {
      URL.revokeObjectURL(link.href);
    } else {
      link = document.createElement('a');
      link.download = path.slice(path.lastIndexOf('/') + 1);
      link.textContent = path;
      const item = document.createElement('li');
      item.append(link);
      list().append(item);
      links.set(path, link);
    }
    link.href = URL.createObjectURL(new Blob([bytes]));
    link.dataset.vekBytes = String(bytes.length);
    if (downloads.delete(path)) link.click();
  }

  function removed(path) {
    const link = links.get(path);
    if (!link) return;
    URL.revokeObjectURL(link.href);
    link.parentElement.remove();
    links.delete(path);
  }

  let quiet = false;
  writtenFiles.quietly = (write) => {
    quiet = true;
    try {
      write();
    } finally {
      quiet = false;
    }
  };
  // Before the program starts (the file system exists by then): the file
  // system's own calls are wrapped, as it tells nobody of its changes.
  function start() {
    const after = (name, then) => {
      const call = FS[name];
      FS[name] = function () {
        const result = call.apply(this, arguments);
        then.apply(null, arguments);
        return result;
      };
    };
    after('write', (stream) => {
      if (!quiet && stream.path) changed.add(stream.path);
    });
    after('close', (stream) => {
      const path = stream.path;
      if (path && !temporary.test(path) && changed.delete(path)) written(path);
    });
    // Names as the program gave them: relative, or with doubled slashes.
    const full = (path) => PATH_FS.resolve(path);
    after('rename', (from, to) => {
      from = full(from);
      to = full(to);
      const ours = changed.delete(from) || links.has(from);
      removed(from);
      if (ours || links.has(to)) written(to);
    });
    after('unlink', (path) => removed(full(path)));
  }
  Module['preRun'] = [].concat(Module['preRun'] || [], start);

  return {
    downloadWhenWritten(path) {
      downloads.add(path);
    },
  };
}

// ---- Printing ------------------------------------------------------------------------
// The printed page as the desktop prints it, in inches from the sheet's
// corner (print.cpp's layout): shown only in print, where the windows and
// everything else are hidden; then the browser's print dialog.
function printedPage() {
  return {
    print(title, titleLeft, titleTop, left, top, width, height, pixels, pixelsWide, pixelsHigh) {
      let sheet = document.getElementById('vek-print');
      if (!sheet) {
        sheet = document.createElement('div');
        sheet.id = 'vek-print';
        document.body.appendChild(sheet);
      }
      sheet.replaceChildren();
      if (title !== '') {
        const line = document.createElement('div');
        line.className = 'vek-print-title';
        line.textContent = title;
        Object.assign(line.style, {left: titleLeft + 'in', top: titleTop + 'in'});
        sheet.append(line);
      }
      const picture = document.createElement('canvas');
      picture.className = 'vek-print-picture';
      picture.width = Math.max(pixelsWide, 1);
      picture.height = Math.max(pixelsHigh, 1);
      if (pixelsWide > 0 && pixelsHigh > 0) {
        const bytes = new Uint8ClampedArray(pixelsWide * pixelsHigh * 4);
        bytes.set(new Uint8Array(wasmMemory.buffer, pixels, bytes.length));
        picture.getContext('2d').putImageData(new ImageData(bytes, pixelsWide, pixelsHigh), 0, 0);
      }
      Object.assign(picture.style,
                    {left: left + 'in', top: top + 'in', width: width + 'in', height: height + 'in'});
      sheet.append(picture);
      // After the program's call has returned: the dialog holds the page's thread.
      setTimeout(() => window.print(), 0);
    },
  };
}
