// Keeps a body that fails to draw from taking the window down with it: the page says the item
// can't be found and keeps its header, so back and the keys still work.
import { Component, type ReactNode } from "react";

export class PageBodyBoundary extends Component<{ children: ReactNode; fallback: ReactNode }, { failed: boolean }> {
  state = { failed: false };

  static getDerivedStateFromError() {
    return { failed: true };
  }

  componentDidCatch(error: unknown) {
    console.error("❌ The item page couldn't draw this item.", error);
  }

  render() {
    return this.state.failed ? this.props.fallback : this.props.children;
  }
}
