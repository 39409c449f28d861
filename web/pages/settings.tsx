// Entry of the "settings" page.
import "../ui/appearance/page-style";
import "./page-frames.css";
import { startAppearanceSync } from "../ui/appearance/apply-appearance";
import { startConnectivityWatcher } from "./services/connectivity-watcher";

startAppearanceSync();
startConnectivityWatcher();
export {};
const root = document.getElementById("root");
if (root) root.dataset.page = "settings";
