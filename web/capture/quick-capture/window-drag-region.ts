// Tells the panel where a press drags it: the element's box without its controls and without
// anything laid over it (tooltips, popovers). The native side then starts the move from the
// press itself, so a busy page never makes a drag begin after the button is up.
import { useEffect, type RefObject } from "react";
import { invoke } from "../../pages/shell";

export interface DragBox {
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface DragRegion {
  areas: DragBox[];
  holes: DragBox[];
}

const CONTROLS = "button, input, textarea, select, a, [role='textbox'], [role='button'], [contenteditable='true']";

function boxOf(rect: DOMRect): DragBox {
  return { x: Math.floor(rect.x), y: Math.floor(rect.y), width: Math.ceil(rect.width) + 1, height: Math.ceil(rect.height) + 1 };
}

function meets(a: DOMRect, b: DOMRect): boolean {
  return a.width > 0 && a.height > 0 && a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

export function dragRegionOf(element: HTMLElement): DragRegion {
  const area = element.getBoundingClientRect();
  if (area.width <= 0 || area.height <= 0) return { areas: [], holes: [] };
  const holes: DragBox[] = [];
  for (const control of element.querySelectorAll<HTMLElement>(CONTROLS)) {
    const rect = control.getBoundingClientRect();
    if (meets(rect, area)) holes.push(boxOf(rect));
  }
  // Layers the page puts beside its root (portals) may cover the region.
  for (const layer of Array.from(element.ownerDocument.body.children)) {
    if (layer.contains(element) || !(layer instanceof HTMLElement) || layer.tagName === "SCRIPT") continue;
    for (const part of [layer, ...layer.querySelectorAll<HTMLElement>("*")].slice(0, 200)) {
      const rect = part.getBoundingClientRect();
      if (meets(rect, area)) holes.push(boxOf(rect));
    }
  }
  return { areas: [{ x: area.x, y: area.y, width: area.width, height: area.height }], holes: holes.slice(0, 64) };
}

export function useWindowDragRegion(ref: RefObject<HTMLElement | null>): void {
  useEffect(() => {
    const element = ref.current;
    if (!element || typeof ResizeObserver !== "function") return;
    let sent = "";
    let frame = 0;
    const send = (region: DragRegion) => {
      const text = JSON.stringify(region);
      if (text === sent) return;
      sent = text;
      void invoke("shell:window.set_drag_region", { ...region }).catch((error) => console.error("❌ Quick capture's drag region couldn't be set.", error));
    };
    const update = () => {
      frame = 0;
      send(dragRegionOf(element));
    };
    const later = () => {
      if (!frame) frame = requestAnimationFrame(update);
    };
    update();
    const resized = new ResizeObserver(later);
    resized.observe(element);
    const changed = new MutationObserver(later);
    changed.observe(element, { childList: true, subtree: true, attributes: true });
    changed.observe(element.ownerDocument.body, { childList: true, subtree: true, attributes: true, attributeFilter: ["style", "data-state"] });
    window.addEventListener("resize", later);
    return () => {
      if (frame) cancelAnimationFrame(frame);
      resized.disconnect();
      changed.disconnect();
      window.removeEventListener("resize", later);
      send({ areas: [], holes: [] });
    };
  }, [ref]);
}
