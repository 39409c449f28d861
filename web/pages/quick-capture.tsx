// Entry of the "quick-capture" page.
export {};
const root = document.getElementById("root");
if (root) root.dataset.page = "quick-capture";
