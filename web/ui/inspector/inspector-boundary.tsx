// Keeps a panel that fails to draw (an item whose record cannot be read) from taking the window
// down with it: the panel gives way to a line, and the next panel draws afresh.
import { Component, type ReactNode } from "react";

export class InspectorBoundary extends Component<{ children: ReactNode; fallback: ReactNode }, { failed: boolean }> {
  state = { failed: false };

  static getDerivedStateFromError() {
    return { failed: true };
  }

  componentDidCatch(error: unknown) {
    console.error("❌ The inspector couldn't show this panel.", error);
  }

  render() {
    return this.state.failed ? this.props.fallback : this.props.children;
  }
}
