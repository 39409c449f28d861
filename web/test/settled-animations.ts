// Under happy-dom the motion library runs its animations on its own frame loop rather than as
// Web Animations: happy-dom's animations finish on timers after the library has cancelled and
// released them, which throws inside the library and fails the run for tests that unmount a
// component mid-animation. What the components do with the animated values stays the same.
const page = globalThis as { happyDOM?: unknown; Element?: { prototype: Element } };
if (page.happyDOM !== undefined && page.Element && Object.hasOwn(page.Element.prototype, "animate")) {
  delete (page.Element.prototype as Partial<Element>).animate;
}
