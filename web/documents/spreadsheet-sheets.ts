// Workbooks read into sheets of displayed cell texts. The reader is heavy, so this module is
// only ever imported on demand; zip-based workbooks are unpacked within the size cap first.
import { read, utils } from "@e965/xlsx";
import type { Table } from "./csv-rows";
import { checkedZip, isZip } from "./zip-entries";

export interface Sheet {
  name: string;
  rows: Table;
}

/** One sheet per sheet of the workbook, at most `maxRows` + 1 rows each when given. */
export function spreadsheetSheets(bytes: Uint8Array, maxRows?: number): Sheet[] {
  const workbook = read(isZip(bytes) ? checkedZip(bytes) : bytes, {
    type: "array",
    sheetRows: maxRows !== undefined ? maxRows + 1 : 0,
    cellFormula: false,
    cellHTML: false,
    cellStyles: false,
    dense: true,
  });
  return workbook.SheetNames.map((name) => {
    const sheet = workbook.Sheets[name];
    const rows = sheet
      ? utils.sheet_to_json<unknown[]>(sheet, { header: 1, raw: false, defval: "", blankrows: false })
      : [];
    return { name, rows: rows.map((row) => row.map((cell) => (cell === null || cell === undefined ? "" : String(cell)))) };
  });
}
