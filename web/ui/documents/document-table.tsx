// A table of text rows: column letters and headers, an optional row-number column, widths from
// a sample, a find filter of words, and only the visible rows (plus a few) in the page.
import { useVirtualizer } from "@tanstack/react-virtual";
import { useDeferredValue, useEffect, useMemo, useRef } from "react";
import type { Table } from "../../documents/csv-rows";
import {
  HEADER_ROW_HEIGHT,
  LETTER_ROW_HEIGHT,
  ROW_NUMBER_WIDTH,
  TABLE_OVERSCAN,
  TABLE_ROW_HEIGHT,
  columnLetters,
  columnWidths,
  filterWords,
  hasOwnIndex,
  isIdHeader,
  isNumberCell,
  matchingRows,
  splitTable,
  summaryCounts,
} from "../../documents/document-table-rules";
import { cn } from "../kit/class-names";

const HEAD_HEIGHT = LETTER_ROW_HEIGHT + HEADER_ROW_HEIGHT;

export interface DocumentTableProps {
  rows: Table;
  label: string;
  find?: string;
}

export function DocumentTable({ rows, label, find = "" }: DocumentTableProps) {
  const { header, body } = useMemo(() => splitTable(rows), [rows]);
  const ownIndex = hasOwnIndex(header);
  const widths = useMemo(() => columnWidths(header, body), [header, body]);
  const idColumns = useMemo(() => header.map(isIdHeader), [header]);
  const words = filterWords(useDeferredValue(find));
  const wordsKey = words.join(" ");
  const shown = useMemo(() => matchingRows(body, wordsKey ? wordsKey.split(" ") : []), [body, wordsKey]);
  const scrollRef = useRef<HTMLElement>(null);
  const virtualizer = useVirtualizer({
    count: shown.length,
    getScrollElement: () => scrollRef.current,
    estimateSize: () => TABLE_ROW_HEIGHT,
    overscan: TABLE_OVERSCAN,
    scrollMargin: HEAD_HEIGHT,
  });

  useEffect(() => {
    scrollRef.current?.scrollTo({ top: 0 });
  }, [wordsKey]);

  const counts = summaryCounts(body.length, words.length > 0 ? shown.length : undefined, header.length);
  const tableWidth = widths.reduce((sum, width) => sum + width, 0) + (ownIndex ? 0 : ROW_NUMBER_WIDTH);
  const items = virtualizer.getVirtualItems();
  const top = items.length > 0 ? items[0]!.start - HEAD_HEIGHT : 0;
  const bottom = items.length > 0 ? virtualizer.getTotalSize() - (items.at(-1)!.end - HEAD_HEIGHT) : 0;
  const columns = ownIndex ? header.length : header.length + 1;

  return (
    <div className="document-table-stack">
      <p className="document-table-summary">
        <span className="document-table-kind">{label}</span>
        <span>{counts.rows}</span>
        <span aria-hidden>·</span>
        <span>{counts.columns}</span>
      </p>
      <section
        ref={scrollRef}
        tabIndex={0}
        className="document-table"
        aria-label={`${label} table, scroll to see more rows and columns`}
        style={{ maxHeight: "min(68vh, 720px)" }}
      >
        <table aria-label="Document data" style={{ width: tableWidth, minWidth: "100%" }}>
          <colgroup>
            {ownIndex ? null : <col style={{ width: ROW_NUMBER_WIDTH }} />}
            {widths.map((width, column) => (
              <col key={column} style={{ width }} />
            ))}
          </colgroup>
          <thead>
            <tr className="document-table-letters">
              {ownIndex ? null : <th className="document-table-row-header" aria-label="Row numbers" />}
              {header.map((_, column) => (
                <th key={column} scope="col">
                  {columnLetters(column + 1)}
                </th>
              ))}
            </tr>
            <tr>
              {ownIndex ? null : (
                <th className="document-table-row-header" aria-label="Row number">
                  #
                </th>
              )}
              {header.map((cell, column) => (
                <th key={column} scope="col" title={cell} className={cn(ownIndex && column === 0 && "document-table-index")}>
                  {cell}
                </th>
              ))}
            </tr>
          </thead>
          <tbody>
            {top > 0 ? (
              <tr className="document-table-spacer" aria-hidden style={{ height: top }}>
                <td colSpan={columns} />
              </tr>
            ) : null}
            {items.map((item) => {
              const position = shown[item.index]!;
              const row = body[position]!;
              return (
                <tr key={item.key} data-row={position + 1} className={cn(item.index % 2 === 1 && "document-table-alt")} style={{ height: TABLE_ROW_HEIGHT }}>
                  {ownIndex ? null : <td className="document-table-row">{position + 1}</td>}
                  {header.map((_, column) => {
                    const text = row[column] ?? "";
                    return (
                      <td
                        key={column}
                        title={text}
                        className={cn(
                          ownIndex && column === 0 && "document-table-index",
                          isNumberCell(text) && "document-table-number",
                          idColumns[column] && "document-table-id",
                        )}
                      >
                        {text}
                      </td>
                    );
                  })}
                </tr>
              );
            })}
            {bottom > 0 ? (
              <tr className="document-table-spacer" aria-hidden style={{ height: bottom }}>
                <td colSpan={columns} />
              </tr>
            ) : null}
          </tbody>
        </table>
      </section>
    </div>
  );
}
