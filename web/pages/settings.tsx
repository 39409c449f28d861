// Entry of the "settings" page.
import "../ui/appearance/page-style";
import "./page-frames.css";
import { startAppearanceSync } from "../ui/appearance/apply-appearance";
import { bootSettingsWindow } from "../ui/settings/settings-boot";
import { startConnectivityWatcher } from "./services/connectivity-watcher";

startAppearanceSync();
startConnectivityWatcher();
const root = document.getElementById("root");
if (root) root.dataset.page = "settings";
bootSettingsWindow().catch((error: unknown) => console.error("❌ The settings window couldn't start.", error));
