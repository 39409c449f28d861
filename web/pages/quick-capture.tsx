// Entry of the "quick-capture" page.
// Panels keep the base tokens: they do not apply the appearance preferences.
import "../ui/appearance/page-style";
import "./page-frames.css";
import { createRoot } from "react-dom/client";
import { QuickCaptureApp } from "../capture/quick-capture/quick-capture-app";
import { TooltipProvider } from "../ui/kit/tooltip-provider";

const root = document.getElementById("root");
if (!root) throw new Error("The Quick Capture root element is missing.");
root.dataset.page = "quick-capture";
// A stray drop never navigates the page.
document.addEventListener("dragover", (event) => event.preventDefault());
document.addEventListener("drop", (event) => event.preventDefault());
createRoot(root).render(
  <TooltipProvider delayDuration={450}>
    <QuickCaptureApp />
  </TooltipProvider>,
);
