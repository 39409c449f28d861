// The inspector's transcript view, shown by the transcript panel under its engine bar: find with
// its match count, and one row per segment that seeks the shared player and follows it while it plays.
import { useEffect, useMemo, useRef, useState, type KeyboardEvent, type ReactNode } from "react";
import type { TranscriptViewProps } from "../../transcription/transcript-panel";
import { TRANSCRIBING_HERE } from "../../transcription/transcript-panel-rules";
import { cn } from "../kit/class-names";
import { Icon, icons } from "../kit/icons";
import { clockText } from "./inspector-rules";
import { followsPlayback, matchCountText, segmentAt, stepMatch, transcriptMatches, type TranscriptMatch } from "./transcript-find";

function marked(text: string, matches: readonly TranscriptMatch[], current: TranscriptMatch | undefined): ReactNode[] {
  const parts: ReactNode[] = [];
  let at = 0;
  for (const match of matches) {
    if (match.start > at) parts.push(text.slice(at, match.start));
    const strong = match === current;
    parts.push(
      <mark key={match.start} data-current-match={strong || undefined} className={cn("rounded-[3px] px-px text-inherit", strong ? "bg-tint-yellow" : "bg-tint-yellow/30")}>
        {text.slice(match.start, match.end)}
      </mark>,
    );
    at = match.end;
  }
  if (at < text.length) parts.push(text.slice(at));
  return parts;
}

const NOT_TRANSCRIBED = "This audio couldn’t be transcribed.";

export function TranscriptView({ status, segments, currentTime, playing, errorMessage, onTranscribe, onSeek }: TranscriptViewProps) {
  const [query, setQuery] = useState("");
  const [current, setCurrent] = useState(0);
  const list = useRef<HTMLOListElement>(null);
  const lastWheel = useRef<number | null>(null);
  const matches = useMemo(() => transcriptMatches(segments, query), [segments, query]);
  const currentMatch = matches[Math.min(current, matches.length - 1)];
  const heard = playing ? segmentAt(segments, currentTime) : -1;

  useEffect(() => setCurrent(0), [query]);
  useEffect(() => {
    list.current?.querySelector("[data-current-match]")?.scrollIntoView?.({ block: "center" });
  }, [currentMatch]);
  useEffect(() => {
    if (heard < 0 || query !== "" || !followsPlayback(playing, lastWheel.current, Date.now())) return;
    list.current?.querySelector(`[data-segment="${heard}"]`)?.scrollIntoView?.({ block: "nearest" });
  }, [heard, playing, query]);

  if (status !== "done") {
    if (status === "transcribing") return <p className="px-4 py-6 text-[13px] text-ink/65">{TRANSCRIBING_HERE}</p>;
    const failed = status === "failed";
    return (
      <div className="flex flex-col items-start gap-2 px-4 py-6 text-[13px] text-ink/70">
        <p>{failed ? errorMessage || NOT_TRANSCRIBED : "No transcript yet."}</p>
        <button type="button" className="text-tint-blue hover:underline" onClick={onTranscribe}>
          {failed ? "Try again" : "Transcribe"}
        </button>
      </div>
    );
  }

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "Enter") {
      event.preventDefault();
      setCurrent(stepMatch(current, matches.length, event.shiftKey ? -1 : 1));
    } else if (event.key === "Escape") {
      event.preventDefault();
      event.stopPropagation();
      setQuery("");
    }
  };

  return (
    <div className="flex flex-col">
      <div className="sticky top-0 z-10 flex items-center gap-1.5 bg-desktop-raised px-4 py-2">
        <div className="flex h-8 min-w-0 flex-1 items-center gap-1.5 rounded-[8px] bg-ink/6 px-2">
          <Icon icon={icons.search} size={13} className="shrink-0 text-ink/65" />
          <input
            type="search"
            aria-label="Find in transcript"
            placeholder="Find"
            value={query}
            onChange={(event) => setQuery(event.target.value)}
            onKeyDown={onKeyDown}
            className="min-w-0 flex-1 bg-transparent text-[13px] outline-none placeholder:text-ink/40"
          />
          {query !== "" ? <span className="shrink-0 text-[11px] text-ink/65 tabular-nums">{matchCountText(Math.min(current, Math.max(0, matches.length - 1)), matches.length)}</span> : null}
        </div>
        {matches.length > 1 ? (
          <>
            <button type="button" aria-label="Previous match" className="inline-flex size-7 items-center justify-center rounded-[6px] hover:bg-ink/8" onClick={() => setCurrent(stepMatch(current, matches.length, -1))}>
              <Icon icon={icons.chevronUp} size={13} />
            </button>
            <button type="button" aria-label="Next match" className="inline-flex size-7 items-center justify-center rounded-[6px] hover:bg-ink/8" onClick={() => setCurrent(stepMatch(current, matches.length, 1))}>
              <Icon icon={icons.chevronDown} size={13} />
            </button>
          </>
        ) : null}
      </div>
      <ol ref={list} data-transcript-segments onWheel={() => (lastWheel.current = Date.now())} className="flex flex-col gap-0.5 px-2 pb-4">
        {segments.map((segment, index) => {
          const time = clockText(segment.start);
          const own = matches.filter((match) => match.segment === index);
          return (
            <li key={index} data-segment={index} data-heard={index === heard || undefined} className={cn("flex gap-2 rounded-[8px] px-2 py-1.5 text-[13px] leading-[1.45]", index === heard && "bg-tint-blue/10")}>
              <button type="button" aria-label={`Play from ${time}`} onClick={() => onSeek(segment.start)} className="shrink-0 pt-px font-code text-[11px] text-tint-blue tabular-nums hover:underline">
                {time}
              </button>
              <span className="min-w-0 cursor-pointer" onClick={() => onSeek(segment.start)}>
                {own.length > 0 ? marked(segment.text, own, currentMatch) : segment.text}
              </span>
            </li>
          );
        })}
      </ol>
    </div>
  );
}
