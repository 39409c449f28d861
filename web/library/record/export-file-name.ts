// The friendly name an item's file gets when it leaves the library.

const fallbackName = "Quarn file";
const maxNameCodePoints = 120;

export function exportFileName(title: string, sourceName: string): string {
  const match = /\.([A-Za-z0-9]{1,10})$/.exec(sourceName);
  const extension = match ? `.${match[1].toLowerCase()}` : "";

  let name = title
    .replace(/[\\/:*?"<>|\p{Cc}]+/gu, " ")
    .replace(/\s+/g, " ")
    .trim()
    .replace(/^\.+/, "");
  if (extension && name.toLowerCase().endsWith(extension)) {
    name = name.slice(0, name.length - extension.length).trimEnd();
  }
  name = Array.from(name).slice(0, maxNameCodePoints).join("").trimEnd();
  return `${name || fallbackName}${extension}`;
}
