// A CSV or TSV file as a document table, or "Empty table" when it has no rows.
import { useMemo } from "react";
import { csvRows } from "../../documents/csv-rows";
import { DocumentTable } from "./document-table";

export function CsvDocumentView({ text, find = "" }: { text: string; find?: string }) {
  const rows = useMemo(() => csvRows(text), [text]);
  if (rows.length === 0 || rows[0]!.length === 0)
    return (
      <div className="document-empty-state">
        <p className="document-empty-state-title">Empty table</p>
        <p>There are no rows to show in this file.</p>
      </div>
    );
  return <DocumentTable rows={rows} label="CSV" find={find} />;
}
