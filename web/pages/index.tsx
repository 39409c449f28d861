// Entry of the "index" page: the main window.
import "../ui/appearance/page-style";
import "./page-frames.css";
import { startAppearanceSync } from "../ui/appearance/apply-appearance";
import { bootMainWindow } from "./main-window/boot";
import { startConnectivityWatcher } from "./services/connectivity-watcher";

startAppearanceSync();
startConnectivityWatcher();
// Every entry page names itself on its root element.
const root = document.getElementById("root");
if (root) root.dataset.page = "index";
bootMainWindow().catch((error: unknown) => console.error("❌ The main window couldn't start.", error));
