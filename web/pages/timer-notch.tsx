// Entry of the "timer-notch" page.
// Panels keep the base tokens: they do not apply the appearance preferences.
import "../ui/appearance/page-style";
import "./page-frames.css";
import { createRoot } from "react-dom/client";
import { TimerNotchRoot } from "../recipes/timer-notch-app";

const root = document.getElementById("root");
if (!root) throw new Error("The timer notch root element is missing.");
root.dataset.page = "timer-notch";
createRoot(root).render(<TimerNotchRoot />);
