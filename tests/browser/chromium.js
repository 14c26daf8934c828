// Headless Chromium for the page's test and its benchmark, started through puppeteer-core
// from the Chromium installed on the machine (CHROMIUM, or `chromium` found on PATH);
// puppeteer-core downloads no browser. Chromium is told to make no request of its own
// (updates, metrics, safe browsing, sync, translation), so that every request a run
// makes is the page's.
"use strict";
const fs = require("fs");
const path = require("path");
const puppeteer = require("puppeteer-core");

// The Chromium to run: CHROMIUM, else the first `chromium` (or `chromium-browser`) on PATH.
function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || "").split(path.delimiter).filter(Boolean)) {
    for (const name of ["chromium", "chromium-browser"]) {
      const file = path.join(dir, name);
      try {
        fs.accessSync(file, fs.constants.X_OK);
        return file;
      } catch {
        // not here
      }
    }
  }
  return null;
}

// Switches that keep Chromium from reaching any host by itself. Chromium as Debian ships
// it still looks up a few Google hosts (accounts, updates, extensions) with all of the
// others given, so no host resolves but 127.0.0.1, where the page's server listens (a
// file:// page names no host). Under strace the test's Chromium then connects to
// 127.0.0.1 only.
const kNoBackgroundRequests = [
  "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-domain-reliability",
  "--disable-client-side-phishing-detection",
  "--disable-sync",
  "--disable-default-apps",
  "--disable-breakpad",
  "--metrics-recording-only",
  "--no-default-browser-check",
  "--no-first-run",
  "--no-pings",
  "--disable-features=Translate,OptimizationHints,MediaRouter,AutofillServerCommunication,CertificateTransparencyComponentUpdater",
];

// Starts headless Chromium. Its sandbox cannot run as root, so only root goes without it.
async function launchChromium() {
  const executablePath = findChromium();
  if (!executablePath) throw new Error("no Chromium: set CHROMIUM or put chromium on PATH");
  const args = [...kNoBackgroundRequests];
  if (typeof process.getuid === "function" && process.getuid() === 0) args.push("--no-sandbox");
  return puppeteer.launch({ executablePath, headless: true, args });
}

module.exports = { findChromium, launchChromium, kNoBackgroundRequests };
