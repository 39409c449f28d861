// Entry of the "settings" page.
import "../ui/appearance/page-style";
import { startAppearanceSync } from "../ui/appearance/apply-appearance";

startAppearanceSync();
export {};
const root = document.getElementById("root");
if (root) root.dataset.page = "settings";
