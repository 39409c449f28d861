// Entry of the "capture-hud" page.
// Panels keep the base tokens: they do not apply the appearance preferences.
import "../ui/appearance/page-style";
import "./page-frames.css";
import { createRoot } from "react-dom/client";
import { CaptureHudApp } from "../capture/hud/capture-hud-app";

const root = document.getElementById("root");
if (!root) throw new Error("The Capture HUD root element is missing.");
root.dataset.page = "capture-hud";
createRoot(root).render(<CaptureHudApp />);
