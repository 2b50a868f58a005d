// Serves the folder of a page built with `vekcc --web` on 127.0.0.1, with
// the headers a page with threads needs (cross-origin isolation), and
// prints its address. `vekcc --serve page.html [--port N]` runs it; it
// stops on Ctrl+C. Depends on Node's standard modules only.
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';

const kTypes = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.mjs': 'text/javascript',
  '.wasm': 'application/wasm', '.data': 'application/octet-stream', '.json': 'application/json',
  '.png': 'image/png', '.jpg': 'image/jpeg', '.jpeg': 'image/jpeg', '.gif': 'image/gif',
  '.bmp': 'image/bmp', '.css': 'text/css', '.txt': 'text/plain; charset=utf-8',
};

function usage(message) {
  process.stderr.write(`vekcc --serve: ${message}\nUsage: vekcc --serve PAGE.html [--port N]\n`);
  process.exit(2);
}

const args = process.argv.slice(2);
let page = null;
let port = 8080;
let portGiven = false;
for (let i = 0; i < args.length; ++i) {
  if (args[i] === '--port') {
    port = Number(args[++i]);
    portGiven = true;
    if (!Number.isInteger(port) || port < 0 || port > 65535) usage('--port needs a number');
  } else if (page === null) {
    page = args[i];
  } else {
    usage(`unexpected ${args[i]}`);
  }
}
if (page === null) usage('no page given');
if (!fs.existsSync(page)) usage(`${page} does not exist`);
const root = fs.realpathSync(path.dirname(page));
const name = path.basename(page);

const server = http.createServer((request, response) => {
  let file;
  try {
    const wanted = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    file = path.join(root, path.normalize(wanted === '/' ? '/' + name : wanted));
  } catch {
    response.writeHead(400).end();
    return;
  }
  // Nothing outside the page's folder.
  if (file !== root && !file.startsWith(root + path.sep)) {
    response.writeHead(403).end();
    return;
  }
  fs.readFile(file, (error, bytes) => {
    if (error) {
      response.writeHead(404, {'Content-Type': 'text/plain'}).end('not found\n');
      return;
    }
    response.writeHead(200, {
      'Content-Type': kTypes[path.extname(file).toLowerCase()] || 'application/octet-stream',
      'Cross-Origin-Opener-Policy': 'same-origin',
      'Cross-Origin-Embedder-Policy': 'require-corp',
      'Cross-Origin-Resource-Policy': 'same-origin',
      'Cache-Control': 'no-store',
    });
    response.end(bytes);
  });
});

server.on('error', (error) => {
  // The usual port is taken: any free one will do, unless one was asked for.
  if (error.code === 'EADDRINUSE' && !portGiven) {
    server.listen(0, '127.0.0.1');
    return;
  }
  process.stderr.write(`vekcc --serve: ${error.message}\n`);
  process.exit(1);
});
server.on('listening', () => {
  const address = `http://127.0.0.1:${server.address().port}/${encodeURIComponent(name)}`;
  process.stdout.write(`Serving ${root} at ${address} (Ctrl+C stops)\n`);
});
server.listen(port, '127.0.0.1');
process.on('SIGINT', () => process.exit(0));
process.on('SIGTERM', () => process.exit(0));
