// Serves the generated pages, the media and the player libraries on the
// loopback address only. A page asks for another site's page through
// "{{second-origin}}": the same server named localhost, which the browser
// takes for another site than 127.0.0.1.
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.mjs': 'text/javascript',
  '.css': 'text/css', '.svg': 'image/svg+xml', '.mp4': 'video/mp4', '.webm': 'video/webm',
  '.m4a': 'audio/mp4', '.mp3': 'audio/mpeg', '.png': 'image/png', '.jpg': 'image/jpeg', '.json': 'application/json',
  '.vtt': 'text/vtt', '.woff': 'font/woff', '.woff2': 'font/woff2', '.ttf': 'font/ttf',
};

// A file below `root` named by the request path, or null when the path leaves it.
function fileBelow(root, relative) {
  const file = path.resolve(root, '.' + path.posix.normalize('/' + relative));
  return file === root || file.startsWith(root + path.sep) ? file : null;
}

export function startServer({ pages, roots }) {
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    const pathname = decodeURIComponent(url.pathname);
    const page = pathname.match(/^\/pages\/([a-z0-9-]+)\.html$/);
    if (page && pages.has(page[1])) {
      res.writeHead(200, { 'content-type': TYPES['.html'] });
      res.end(pages.get(page[1]).replaceAll('{{second-origin}}', `http://localhost:${server.address().port}`));
      return;
    }
    for (const [prefix, root] of Object.entries(roots)) {
      if (!pathname.startsWith(prefix)) continue;
      const file = fileBelow(root, pathname.slice(prefix.length));
      if (!file || !fs.existsSync(file) || !fs.statSync(file).isFile()) break;
      const size = fs.statSync(file).size;
      const type = TYPES[path.extname(file)] ?? 'application/octet-stream';
      const range = req.headers.range?.match(/^bytes=(\d*)-(\d*)$/);
      if (range) {
        const start = range[1] ? Number(range[1]) : 0;
        const end = range[2] ? Math.min(Number(range[2]), size - 1) : size - 1;
        res.writeHead(206, { 'content-type': type, 'accept-ranges': 'bytes', 'content-length': end - start + 1,
          'content-range': `bytes ${start}-${end}/${size}` });
        fs.createReadStream(file, { start, end }).pipe(res);
      } else {
        res.writeHead(200, { 'content-type': type, 'accept-ranges': 'bytes', 'content-length': size });
        fs.createReadStream(file).pipe(res);
      }
      return;
    }
    res.writeHead(404);
    res.end();
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => resolve({ server, port: server.address().port }));
  });
}
