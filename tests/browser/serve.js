// A static server for a folder, on 127.0.0.1 at a free port, for the page's tests and
// for trying the page: `node serve.js [FOLDER] [PORT]` (default: web/, port 8080).
"use strict";
const http = require("http");
const fs = require("fs");
const path = require("path");

const types = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".png": "image/png",
  ".svg": "image/svg+xml",
};

// Serves `folder`; answers the server once it listens, with the addresses it was asked for.
function serve(folder, port = 0) {
  const root = path.resolve(folder);
  const requested = [];
  const server = http.createServer((request, response) => {
    requested.push(request.url);
    const name = decodeURIComponent(new URL(request.url, "http://127.0.0.1").pathname);
    const file = path.join(root, name.endsWith("/") ? `${name}index.html` : name);
    if (!file.startsWith(root + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404, { "Content-Type": "text/plain" });
      response.end("not found\n");
      return;
    }
    response.writeHead(200, { "Content-Type": types[path.extname(file)] || "application/octet-stream" });
    fs.createReadStream(file).pipe(response);
  });
  return new Promise((resolve) => server.listen(port, "127.0.0.1", () => resolve({ server, requested })));
}

module.exports = { serve };

if (require.main === module) {
  const folder = process.argv[2] || path.join(__dirname, "../../web");
  serve(folder, Number(process.argv[3] || 8080)).then(({ server }) => {
    console.log(`serving ${folder} at http://127.0.0.1:${server.address().port}/`);
  });
}
