// Keeps Tab out of the editor's find widget while it is hidden: its focusable elements leave the tab
// order (their tab index kept in a data attribute) and come back when it shows.
const FOCUSABLE = "a[href], button, input, textarea, select, [tabindex], [contenteditable='true']";
const KEPT = "data-previous-tabindex";

export function syncFindWidgetTabOrder(widget: Element): void {
  const hidden = !widget.classList.contains("visible");
  for (const element of widget.querySelectorAll<HTMLElement>(FOCUSABLE)) {
    if (hidden) {
      if (element.hasAttribute(KEPT)) continue;
      element.setAttribute(KEPT, element.getAttribute("tabindex") ?? "");
      element.setAttribute("tabindex", "-1");
    } else if (element.hasAttribute(KEPT)) {
      const previous = element.getAttribute(KEPT)!;
      if (previous === "") element.removeAttribute("tabindex");
      else element.setAttribute("tabindex", previous);
      element.removeAttribute(KEPT);
    }
  }
}

/** Watches the container for find widgets and keeps their tab order in step; gives the stop function. */
export function watchFindWidgets(container: Element): () => void {
  const syncAll = () => container.querySelectorAll(".find-widget").forEach(syncFindWidgetTabOrder);
  const observer = new MutationObserver(syncAll);
  observer.observe(container, { subtree: true, childList: true, attributes: true, attributeFilter: ["class", "aria-hidden"] });
  syncAll();
  return () => observer.disconnect();
}
