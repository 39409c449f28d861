// A Mermaid block drawn as SVG by the diagram renderer (loaded on first use, strict security,
// no automatic start); its source as plain text when drawing fails.
import { useEffect, useId, useRef, useState } from "react";

type Drawn = { source: string; svg: string } | { source: string; failed: true };

export function mermaidElementId(uniqueId: string): string {
  return `mermaid-${uniqueId.replace(/[^A-Za-z0-9-]/g, "")}`;
}

export function MermaidDiagram({ source }: { source: string }) {
  const id = mermaidElementId(useId());
  const ref = useRef<HTMLDivElement>(null);
  const [drawn, setDrawn] = useState<Drawn | null>(null);

  useEffect(() => {
    let live = true;
    setDrawn((previous) => (previous && "failed" in previous ? null : previous));
    void (async () => {
      const { default: mermaid } = await import("mermaid");
      const light = ref.current?.closest("[data-theme]")?.getAttribute("data-theme") === "light";
      mermaid.initialize({ startOnLoad: false, securityLevel: "strict", theme: light ? "neutral" : "dark", fontFamily: "inherit" });
      const { svg } = await mermaid.render(id, source);
      if (live) setDrawn({ source, svg });
    })().catch(() => {
      document.getElementById(id)?.remove();
      document.getElementById(`d${id}`)?.remove();
      if (live) setDrawn({ source, failed: true });
    });
    return () => {
      live = false;
    };
  }, [id, source]);

  if (drawn?.source === source && "failed" in drawn) return <pre className="document-plain">{source}</pre>;
  const svg = drawn?.source === source && "svg" in drawn ? drawn.svg : "";
  return <div ref={ref} className="markdown-mermaid" dangerouslySetInnerHTML={{ __html: svg }} />;
}
