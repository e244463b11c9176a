/*
 * Builds JavaScript as text for the engine to run; nothing is executed here. The first function
 * returns one closure that holds the captured binding and the state of its listeners, and sends
 * each report as a single JSON string: a name with a body for a page's message, or a lone copied,
 * cursor, fullscreen or title field for what it noticed itself. The second returns a call to the
 * property which that closure defined, so it has an effect only in a document where the closure
 * ran to that point.
 */
#include "Platform/web/PageShim.h"

#include <nlohmann/json.hpp>

namespace vorn::PageShim {

namespace {

// The host's own property of the page's global (defined before the page runs, never replaced).
constexpr const char* writer = "__vornWriteClipboard";

}  // namespace

// If the binding is no function or a webkit global exists already, the script returns at once and
// defines nothing, the clipboard writer included. A copy is reported from a zero timeout, because
// only after the page's own listeners have run is it known whether they cancelled the event: then
// the text they gave setData counts, else the selection, which is read during the event since a
// cut removes it afterwards. While the writer runs, `writing` is not null, so the copy event it
// raises takes the other branch: hidden from later listeners, filled with the host's text and not
// reported.
std::string source(const std::string& binding) {
    // What the page could replace later (JSON, Object, Reflect) is taken while the page has not run.
    // Any handler name gives a poster; the host drops messages to names it has no handler for.
    return R"JS((() => {
  const post = globalThis[')JS" + binding + R"JS('];
  if (typeof post !== 'function' || globalThis.webkit) return;
  try { delete globalThis[')JS" + binding + R"JS(']; } catch (e) {}
  const stringify = JSON.stringify, assign = Object.assign, create = Object.create, apply = Reflect.apply;
  const send = (fields) => { try { post(stringify(assign(create(null), fields))); } catch (e) {} };
  const handlers = new Proxy({}, { get: (_, name) => typeof name !== 'string' ? undefined :
    Object.freeze({ postMessage: (body) => send({ name, body: body === undefined ? null : body }) }) });
  Object.defineProperty(globalThis, 'webkit', { value: Object.freeze({ messageHandlers: handlers }) });

  // Copies and cuts: what the page gave the clipboard, else what was selected.
  let writing = null;
  const focused = () => {
    let a = document.activeElement;
    while (a && a.shadowRoot && a.shadowRoot.activeElement) a = a.shadowRoot.activeElement;
    return a;
  };
  const selected = () => {
    const a = focused();
    if (a && (a.tagName === 'TEXTAREA' || a.tagName === 'INPUT') && a.type !== 'password') {
      try { if (typeof a.selectionStart === 'number') return a.value.slice(a.selectionStart, a.selectionEnd); } catch (e) {}
    }
    return String(getSelection());
  };
  const clipboard = (e) => {
    if (!e.isTrusted) return;
    const data = e.clipboardData;
    if (writing !== null) {
      e.stopImmediatePropagation();
      e.preventDefault();
      if (data) data.setData('text/plain', writing);
      return;
    }
    let given = null;
    if (data) {
      const set = data.setData;
      data.setData = function (type, value) {
        if (/^text(\/plain)?$/i.test(String(type))) given = String(value);
        return apply(set, this, [type, value]);
      };
    }
    const text = selected();
    setTimeout(() => {
      const copied = e.defaultPrevented ? given : text;
      if (copied) send({ copied });
    }, 0);
  };
  addEventListener('copy', clipboard, true);
  addEventListener('cut', clipboard, true);
  Object.defineProperty(globalThis, ')JS" + std::string(writer) + R"JS(', { value: (text) => {
    writing = String(text);
    try { return document.execCommand('copy'); } finally { writing = null; }
  } });

  // The cursor under the pointer.
  let cursor = null;
  const overText = (x, y) => {
    const at = document.caretRangeFromPoint ? document.caretRangeFromPoint(x, y) : null;
    const node = at && at.startContainer;
    if (!node || node.nodeType !== 3 || !node.data.trim()) return false;
    const whole = document.createRange();
    whole.selectNodeContents(node);
    for (const r of whole.getClientRects())
      if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return getComputedStyle(node.parentElement).userSelect !== 'none';
    return false;
  };
  const cursorAt = (e) => {
    const el = e.target;
    if (!el || el.nodeType !== 1) return 'default';
    const list = String(getComputedStyle(el).cursor || 'auto').split(',');
    const css = list[list.length - 1].trim();
    if (css !== 'auto') return css;
    if (el.closest('a[href],area[href]')) return 'pointer';
    if (el.isContentEditable || el.tagName === 'TEXTAREA' ||
        (el.tagName === 'INPUT' && /^(text|search|url|tel|email|password|number)$/.test(el.type))) return 'text';
    return overText(e.clientX, e.clientY) ? 'text' : 'default';
  };
  addEventListener('mousemove', (e) => {
    if (!e.isTrusted) return;
    const now = cursorAt(e);
    if (now !== cursor) { cursor = now; send({ cursor: now }); }
  }, { capture: true, passive: true });

  if (window !== window.top) return;
  document.addEventListener('fullscreenchange', () => send({ fullscreen: !!document.fullscreenElement }), true);
  let title = null;
  const report = () => { if (document.title !== title) { title = document.title; send({ title }); } };
  new MutationObserver(report).observe(document, { subtree: true, childList: true, characterData: true });
})();)JS";
}

std::string writeClipboard(const std::string& text) {
    // The text goes in as a JSON string, which serves as the script's string literal: say "hi"
    // becomes ("say \"hi\"") with its quotes escaped. The replace handler turns invalid UTF-8 into
    // U+FFFD, where the default handler would throw; other non-ASCII characters stay as they are.
    return std::string("globalThis.") + writer + "(" + nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + ")";
}

}  // namespace vorn::PageShim
