// Entry of the "settings" page.
export {};
const root = document.getElementById("root");
if (root) root.dataset.page = "settings";
