// Keeps a form that fails from blanking the panel: the frame stays (Close and Escape still
// work), the body says the form stopped and whether the draft is kept, and "Try again" mounts
// the form anew. The next opening starts afresh in any case.
import { Component, type ReactNode } from "react";
import { PressFeedbackButton } from "../../ui/editors/press-feedback-button";

interface FormBoundaryProps {
  // Whether the kind's kept draft holds anything: it survives the failure.
  draftKept: boolean;
  children: ReactNode;
}

export class FormBoundary extends Component<FormBoundaryProps, { failed: boolean }> {
  state = { failed: false };

  static getDerivedStateFromError() {
    return { failed: true };
  }

  componentDidCatch(error: unknown) {
    console.error("❌ A quick-capture form failed.", error);
  }

  render() {
    if (!this.state.failed) return this.props.children;
    return (
      <div role="alert" data-form-failed className="flex flex-1 flex-col items-center justify-center gap-2 px-6 text-center">
        <p className="text-[15px] font-semibold text-ink">This form stopped working.</p>
        <p className="text-[13px] text-ink/60">
          {this.props.draftKept ? "What you wrote is kept: nothing was lost." : "Nothing was lost."}
        </p>
        <PressFeedbackButton variant="secondary" size="sm" className="mt-2" onClick={() => this.setState({ failed: false })}>
          Try again
        </PressFeedbackButton>
      </div>
    );
  }
}
