// Contrast of the text a page shows, measured in the page: each element with text of its own,
// its colour against the colour behind it (the backgrounds of its ancestors composited up to the
// first opaque one), reduced by the opacity of the element and its ancestors.
import type { RunningApp } from "./app";

export interface LowContrast {
  text: string;
  ratio: number;
  needed: number;
  colour: string;
  background: string;
  where: string;
}

// Text drawn over a picture, a video, a canvas or a background image is left out: the colour
// behind it is not one colour. So are text that is hidden, clipped to nothing, disabled or a
// gradient fill.
const MEASURE = String.raw`
  const root = arguments[0] ? document.querySelector(arguments[0]) : document.body;
  if (!root) return [];
  const allowedPairs = arguments[1] || [];
  const numbers = (inner) => inner.split(/[ ,/]+/).filter(Boolean).map(Number);
  const canvas = document.createElement("canvas"); canvas.width = canvas.height = 1;
  const pen = canvas.getContext("2d", { willReadFrequently: true });
  // A computed colour as [r, g, b, alpha] in 0–255 and 0–1; colours in other notations
  // (oklab from color-mix) are painted on a canvas and read back.
  const resolve = (value) => {
    let m = value.match(/^rgba?\(([^)]+)\)$/);
    if (m) { const p = numbers(m[1]); return [p[0], p[1], p[2], p.length > 3 ? p[3] : 1]; }
    m = value.match(/^color\(srgb ([^)]+)\)$/);
    if (m) { const p = numbers(m[1]); return [p[0] * 255, p[1] * 255, p[2] * 255, p.length > 3 ? p[3] : 1]; }
    pen.clearRect(0, 0, 1, 1); pen.fillStyle = "rgba(0, 0, 0, 0)"; pen.fillStyle = value; pen.fillRect(0, 0, 1, 1);
    const [r, g, b, a] = pen.getImageData(0, 0, 1, 1).data;
    if (a === 0 && !/transparent|, 0\)$| 0\)$/.test(value)) throw new Error("unreadable colour " + value);
    return a === 0 ? [0, 0, 0, 0] : [r, g, b, a / 255];
  };
  const over = (top, bottom) => {
    const a = top[3] + bottom[3] * (1 - top[3]);
    if (a === 0) return [0, 0, 0, 0];
    return [0, 1, 2].map((i) => (top[i] * top[3] + bottom[i] * bottom[3] * (1 - top[3])) / a).concat(a);
  };
  const luminance = ([r, g, b]) => {
    const lin = (v) => { v /= 255; return v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
  };
  const media = [...root.querySelectorAll("img, video, canvas, iframe")].map((e) => ({ e, r: e.getBoundingClientRect() }));
  const overlaps = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
  const describe = (e) => {
    const parts = [];
    for (let at = e; at && at !== document.body && parts.length < 4; at = at.parentElement) {
      const data = [...at.attributes].filter((x) => x.name.startsWith("data-")).map((x) => x.value ? "[" + x.name + "=" + x.value + "]" : "[" + x.name + "]").slice(0, 2).join("");
      parts.unshift(at.tagName.toLowerCase() + data);
    }
    return parts.join(" > ");
  };
  const token = (name) => resolve(getComputedStyle(document.documentElement).getPropertyValue("--color-" + name).trim());
  const near = (a, b) => [0, 1, 2].every((i) => Math.abs(a[i] - b[i]) <= 3);
  const allowed = allowedPairs.map(([text, background]) => [token(text), token(background)]);
  const found = [];
  const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
  const seen = new Set();
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    if (!node.textContent.trim()) continue;
    const element = node.parentElement;
    if (!element || seen.has(element)) continue;
    seen.add(element);
    if (element.closest("[aria-hidden=true], [disabled], [aria-disabled=true], [inert], .sr-only, script, style, noscript, textarea, option")) continue;
    const range = document.createRange(); range.selectNodeContents(node);
    const rect = range.getBoundingClientRect();
    if (rect.width < 2 || rect.height < 2) continue;
    if (rect.bottom <= 0 || rect.right <= 0 || rect.top >= innerHeight || rect.left >= innerWidth) continue;
    const style = getComputedStyle(element);
    if (style.visibility !== "visible" || style.backgroundClip === "text" || style.webkitBackgroundClip === "text") continue;
    // A colour the content brings (syntax highlighting) is the content's own.
    if (element.style.color) continue;
    const text = resolve(style.color);
    let opacity = 1;
    let picture = false;
    const layers = [];
    let opaque = false;
    for (let at = element; at; at = at.parentElement) {
      const s = getComputedStyle(at);
      if (s.backgroundImage !== "none" || media.some((m) => at.contains(m.e) && !element.contains(m.e) && overlaps(m.r, rect))) { picture = true; break; }
      const fill = resolve(s.backgroundColor);
      if (fill[3] > 0) layers.push(fill);
      // The opacity of the element that holds the opaque background fades text and background alike.
      if (fill[3] >= 0.999) { opaque = true; break; }
      opacity *= Number(s.opacity);
    }
    if (!opaque) layers.push([255, 255, 255, 1]);
    let behind = [0, 0, 0, 0];
    if (picture || opacity === 0 || text[3] === 0) continue;
    for (let i = layers.length - 1; i >= 0; i -= 1) behind = over(layers[i], behind);
    const shown = over([text[0], text[1], text[2], text[3] * opacity], behind);
    const a = luminance(shown), b = luminance(behind);
    const ratio = (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05);
    const size = parseFloat(style.fontSize);
    const large = size >= 24 || (size >= 18.66 && Number(style.fontWeight) >= 700);
    const needed = large ? 3 : 4.5;
    if (allowed.some(([t, b]) => near(shown, t) && near(behind, b))) continue;
    if (ratio + 0.005 < needed) {
      found.push({
        text: node.textContent.trim().slice(0, 60),
        ratio: Math.round(ratio * 100) / 100,
        needed,
        colour: "rgb(" + shown.slice(0, 3).map(Math.round).join(",") + ")",
        background: "rgb(" + behind.slice(0, 3).map(Math.round).join(",") + ")",
        where: describe(element),
      });
    }
  }
  return found;
`;

// The texts under `selector` (the whole page without one) whose contrast is too low.
// `allowed` names pairs of colour tokens (text, background) that pass whatever their contrast.
export function lowContrastTexts(app: Pick<RunningApp, "driver">, selector?: string, allowed: [string, string][] = []): Promise<LowContrast[]> {
  return app.driver.executeScript(MEASURE, selector ?? null, allowed) as Promise<LowContrast[]>;
}
