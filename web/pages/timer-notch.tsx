// Entry of the "timer-notch" page.
// Panels keep the base tokens: they do not apply the appearance preferences.
import "../ui/appearance/page-style";
import "./page-frames.css";
export {};
const root = document.getElementById("root");
if (root) root.dataset.page = "timer-notch";
