// Entry of the "index" page: the main window.
import "../ui/appearance/page-style";
import "./page-frames.css";
import { startAppearanceSync } from "../ui/appearance/apply-appearance";
import { bootMainWindow } from "./main-window/boot";
import { startConnectivityWatcher } from "./services/connectivity-watcher";

startAppearanceSync();
startConnectivityWatcher();
bootMainWindow().catch((error: unknown) => console.error("❌ The main window couldn't start.", error));
