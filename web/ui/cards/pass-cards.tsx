// The event pass, the place card, the GitHub cards and the document card.
// KaTeX's stylesheet and fonts: formulas show their drawn copy only.
import "katex/dist/katex.min.css";
import { useEffect, useMemo, useState } from "react";
import type { ItemContentOf } from "../../library/record/item-record";
import { languageShares } from "../../library/display/card-text";
import { fittedFontSize } from "../../library/display/durations";
import { coordinateLabel, coordinatesText, placeGroup, placeName } from "../../library/display/places";
import { PLACE_GROUP_TINTS, PlaceCategoryIcon } from "./place-category";
import { seededRandom } from "../../library/display/seeded-random";
import { documentFormatLabel, documentKind, markdownExcerpt } from "../../documents/document-kinds";
import { noteMarkdownTree } from "../../documents/markdown/note-markdown";
import { cn } from "../kit/class-names";
import { Icon, icons } from "../kit/icons";
import { PLATFORM_HOSTS } from "../../library/sources/platform-hosts";
import { SiteIcon } from "../site-icons";
import { markdownOpenings } from "../views/markdown-opening";
import { compactCount, eventPassTimes, initials, isEventOver } from "./card-formulas";
import { decodedText, RemotePicture, resolvedAddress, usePictureFailure } from "./card-support";
import { MarkdownTreeView } from "./markdown-view";

function contourPaths(name: string): string[] {
  const random = seededRandom(name);
  const paths: string[] = [];
  for (let band = 0; band < 3; band += 1) {
    const frequency = 1.5 + random() * 3;
    const phase = random() * Math.PI * 2;
    const amplitude = 4 + random() * 8;
    for (let line = 0; line < 17; line += 1) {
      const baseY = band * 44 + line * 2.6 + 8;
      const points: string[] = [];
      for (let x = 0; x <= 100; x += 5) {
        const y = baseY + amplitude * Math.sin((x / 100) * frequency * Math.PI * 2 + phase + line * 0.12);
        points.push(`${x === 0 ? "M" : "L"}${x},${y.toFixed(2)}`);
      }
      paths.push(points.join(" "));
    }
  }
  return paths;
}

export function EventPass({ item, content, now }: { item: { id: string }; content: ItemContentOf<"event">; now: Date }) {
  const event = content.event;
  const over = isEventOver(event, now);
  const times = eventPassTimes(event.startsAt);
  const picture = resolvedAddress(item, event.image?.src);
  const [failed, fail] = usePictureFailure(picture);
  const contours = useMemo(() => contourPaths(event.name), [event.name]);
  return (
    <div data-card-kind="event" data-event-over={over || undefined} className="relative flex aspect-[3/4] w-full flex-col overflow-hidden rounded-2xl bg-paper text-paper-foreground shadow-sm ring-1 ring-inset ring-ink/10">
      <div className="relative min-h-0 flex-1 overflow-hidden">
        {picture && !failed ? (
          <RemotePicture src={picture} onError={fail} className={cn("absolute inset-0 h-full w-full object-cover", over && "grayscale")} />
        ) : (
          <svg aria-hidden viewBox="0 0 100 140" preserveAspectRatio="none" className="absolute inset-0 h-full w-full text-paper-foreground/25">
            {contours.map((path, index) => (
              <path key={index} d={path} fill="none" stroke="currentColor" strokeWidth="0.35" />
            ))}
          </svg>
        )}
        <div className="absolute left-3 top-3 flex w-12 flex-col items-center rounded-xl bg-[#fff]/95 py-1 text-[#1c1b19] shadow-sm">
          <span className="text-[10px] font-bold uppercase text-[#c8322c]">{times.weekday}</span>
          <span className="text-[19px] font-bold leading-none">{times.day}</span>
          <span className="text-[10px] uppercase text-paper-foreground/70">{times.month}</span>
        </div>
      </div>
      <div className="px-4 pb-2 pt-3">
        <p className="line-clamp-3 text-[15px] font-bold uppercase leading-tight tracking-wide">{event.name}</p>
        <p className="mt-1 truncate text-[12px] text-paper-foreground/70">{[event.subtitle, event.venue.name].filter(Boolean).join(" · ")}</p>
      </div>
      <div className="mx-4 border-t border-dashed border-paper-foreground/25" />
      <div className="flex items-end justify-between px-4 pb-3 pt-2 text-[11px]">
        {over ? (
          <div>
            <p className="text-paper-foreground/70">You went</p>
            <p className="font-semibold">{times.wentOn}</p>
          </div>
        ) : (
          <div>
            <p className="text-paper-foreground/70">Starts</p>
            <p className="font-semibold">{times.startsAt}</p>
          </div>
        )}
        {!over && event.price ? (
          <div className="text-right">
            <p className="text-paper-foreground/70">Price</p>
            <p className="font-semibold">{event.price}</p>
          </div>
        ) : null}
      </div>
    </div>
  );
}


export const MAP_ATTRIBUTION = "© Mapbox © OpenStreetMap";

export function PlaceCard({ item, content, dark }: { item: { id: string }; content: ItemContentOf<"place">; dark: boolean }) {
  const place = content.place;
  const map = resolvedAddress(item, dark ? place.map?.dark : place.map?.light);
  const [failed, fail] = usePictureFailure(map);
  const group = placeGroup(place);
  const detail = [place.category, place.area].filter(Boolean).join(" · ") || coordinatesText(place.coordinates);
  return (
    <div data-card-kind="place" className="relative aspect-square w-full overflow-hidden rounded-2xl bg-ink/5 ring-1 ring-inset ring-ink/10">
      {map && !failed ? (
        <>
          <RemotePicture src={map} onError={fail} className="absolute inset-0 h-full w-full object-cover" />
          {/* The static maps are asked for without their own attribution, so the card carries it. */}
          <span data-map-attribution className="absolute bottom-1.5 right-2 text-[9px] text-ink/65">
            {MAP_ATTRIBUTION}
          </span>
        </>
      ) : (
        <div className="absolute inset-0 bg-[linear-gradient(var(--color-line)_1px,transparent_1px),linear-gradient(90deg,var(--color-line)_1px,transparent_1px)] bg-[size:28px_28px]">
          <span className="absolute left-3 top-3 font-code text-[11px] text-ink/65">
            {coordinateLabel(place.coordinates.latitude, "latitude")} {coordinateLabel(place.coordinates.longitude, "longitude")}
          </span>
        </div>
      )}
      <span className="absolute left-1/2 top-1/2 -translate-x-1/2 -translate-y-1/2">
        <span className={cn("absolute -inset-2 animate-ping rounded-full opacity-40", PLACE_GROUP_TINTS[group])} />
        <span className={cn("relative block size-3.5 rounded-full ring-2 ring-[#fff]", PLACE_GROUP_TINTS[group])} />
      </span>
      <div className="absolute inset-x-3 bottom-3 flex items-center gap-2.5 rounded-2xl bg-canvas/92 p-2.5 text-ink shadow-md backdrop-blur-md">
        <span className={cn("flex size-8 shrink-0 items-center justify-center rounded-full text-[#fff]", PLACE_GROUP_TINTS[group])}>
          <PlaceCategoryIcon place={place} size={16} />
        </span>
        <div className="min-w-0">
          <p className="truncate text-[13px] font-semibold">{placeName(place)}</p>
          <p className="truncate text-[11px] text-ink/65">{detail}</p>
        </div>
      </div>
    </div>
  );
}

function LanguageBar({ languages }: { languages?: { name: string; bytes: number; color?: string }[] }) {
  const shares = languageShares(languages ?? []);
  const label = shares.length
    ? `Repository languages: ${shares.map((share) => `${share.name} ${share.percentage.toFixed(1)}%`).join(", ")}`
    : "Repository languages unavailable";
  return (
    <div role="img" aria-label={label} className="absolute inset-x-0 bottom-0 flex h-1.5 bg-[#eaecef]">
      {shares.map((share) => (
        <span key={share.name} style={{ width: `${share.percentage}%`, background: share.color }} />
      ))}
    </div>
  );
}

function Avatar({ item, src, name, size = "small" }: { item: { id: string }; src?: string; name: string; size?: "small" | "large" }) {
  const address = resolvedAddress(item, src);
  const [failed, fail] = usePictureFailure(address);
  const box = size === "large" ? "size-11 ring-1 ring-[#000]/10" : "size-8";
  if (address && !failed) return <RemotePicture src={address} onError={fail} className={cn(box, "shrink-0 rounded-full object-cover")} />;
  return <span className={cn(box, "flex shrink-0 items-center justify-center rounded-full bg-[#24292f] font-semibold text-[#fff]", size === "large" ? "text-[15px]" : "text-[11px]")}>{initials(name)}</span>;
}

export function githubCardLabel(content: ItemContentOf<"github">): string | undefined {
  if (content.subtype === "issue") return `View issue: ${content.issue.title}`;
  if (content.subtype === "pull-request") return `View pull request: ${content.pullRequest.title}`;
  if (content.subtype === "discussion") return `View discussion: ${content.discussion.title}`;
  return undefined;
}

export function GitHubCard({ item, content }: { item: { id: string }; content: ItemContentOf<"github"> }) {
  const frame = "relative aspect-[2/1] w-full overflow-hidden rounded-2xl bg-[#fff] p-4 text-[#1f2328] shadow-sm ring-1 ring-inset ring-[#000]/10";
  if (content.subtype === "repository") {
    const repository = content.repository;
    const name = `${repository.owner}/${repository.repository}`;
    const stats = repository.stats ?? {};
    const counts: [string, number][] = [];
    for (const [label, value] of [
      ["Contributors", stats.contributors],
      ["Issues", stats.issues],
      ["Discussions", stats.discussions],
      ["Stars", stats.stars],
      ["Forks", stats.forks],
    ] as const) {
      if (value !== undefined) counts.push([label, value]);
    }
    return (
      <div data-card-kind="github" className={frame}>
        <div className="flex items-start gap-3">
          <div className="min-w-0 flex-1">
            <p className="break-words font-semibold leading-tight" style={{ fontSize: fittedFontSize(name, 20) }}>{name}</p>
            {repository.description ? (
              <p className="mt-1.5 line-clamp-3 leading-snug text-[#59636e]" style={{ fontSize: fittedFontSize(repository.description, 15) }}>
                {decodedText(repository.description)}
              </p>
            ) : null}
          </div>
          <Avatar item={item} src={repository.avatar} name={repository.owner} />
        </div>
        <div className="absolute inset-x-4 bottom-4 flex gap-4 text-[11px] text-[#59636e]">
          {counts.map(([label, value]) => (
            <span key={label} title={`${value.toLocaleString("en")} ${label}`}>
              <b className="text-[#1f2328]">{compactCount(value)}</b> {label}
            </span>
          ))}
        </div>
        <LanguageBar languages={repository.languages} />
      </div>
    );
  }
  if (content.subtype === "profile") {
    const profile = content.profile;
    const counts: [number, string][] = [];
    if (profile.followers !== undefined) counts.push([profile.followers, "followers"]);
    if (profile.repositories !== undefined) counts.push([profile.repositories, "repositories"]);
    return (
      <div data-card-kind="github" data-github-subtype="profile" className={frame}>
        <div className="flex items-center gap-3">
          <Avatar item={item} src={profile.avatar} name={profile.name} size="large" />
          <div className="min-w-0 flex-1">
            <p className="flex items-center gap-1 truncate text-[11px] text-[#59636e]">
              <SiteIcon url={`https://${PLATFORM_HOSTS.github.web}/`} className="size-3.5 shrink-0 rounded-full" />
              <span className="truncate">
                {PLATFORM_HOSTS.github.web}/{profile.username}
              </span>
            </p>
            <p className="truncate text-[17px] leading-tight font-semibold">{decodedText(profile.name)}</p>
          </div>
        </div>
        {profile.bio ? <p className="mt-2 line-clamp-2 text-[12px] leading-snug text-[#1f2328]/80">{decodedText(profile.bio)}</p> : null}
        <p className="absolute inset-x-4 bottom-4 flex gap-4 text-[11px] text-[#59636e]">
          {counts.map(([value, label]) => (
            <span key={label}>
              <b className="text-[#1f2328]">{value}</b> {label}
            </span>
          ))}
        </p>
        <LanguageBar />
      </div>
    );
  }
  const thread = content.subtype === "issue" ? content.issue : content.subtype === "pull-request" ? content.pullRequest : content.discussion;
  return (
    <div data-card-kind="github" className={frame}>
      <p className="truncate text-[12px] text-[#59636e]">
        {thread.owner}/{thread.repository} <span className="text-[#1f2328]">#{thread.number}</span>
      </p>
      <p className="mt-1 line-clamp-3 text-[15px] font-semibold leading-snug">{decodedText(thread.title)}</p>
      <div className="absolute inset-x-4 bottom-4 flex items-center gap-2 text-[11px] text-[#59636e]">
        <Avatar item={item} src={thread.author.avatar} name={thread.author.login} />
        <span className="min-w-0 flex-1 truncate">
          {thread.author.login} opened on {thread.openedOn}
        </span>
        <span>{thread.comments === 1 ? "1 comment" : `${thread.comments} comments`}</span>
      </div>
      <LanguageBar languages={thread.languages} />
    </div>
  );
}

function MarkdownOpening({ address, byteSize }: { address: string; byteSize: number }) {
  const [text, setText] = useState<string | null>(null);
  const [visible, setVisible] = useState(false);
  const [holder, setHolder] = useState<HTMLDivElement | null>(null);
  useEffect(() => {
    if (!holder || visible) return;
    if (typeof IntersectionObserver === "undefined") {
      setVisible(true);
      return;
    }
    const observer = new IntersectionObserver((entries) => {
      if (entries.some((entry) => entry.isIntersecting)) setVisible(true);
    });
    observer.observe(holder);
    return () => observer.disconnect();
  }, [holder, visible]);
  useEffect(() => {
    if (!visible) return;
    const use = markdownOpenings.use(address, byteSize);
    let live = true;
    use.opening.then(
      (opening) => live && setText(opening),
      () => live && setText(""),
    );
    return () => {
      live = false;
      use.release();
    };
  }, [visible, address, byteSize]);
  return (
    <div ref={setHolder} data-markdown-opening={text === null ? "waiting" : "shown"} className="absolute inset-0 overflow-hidden p-4">
      {text ? (
        <div className="origin-top-left scale-[0.68] text-[14px] leading-snug text-paper-foreground [width:147%] [&_h1]:text-[22px] [&_h1]:font-semibold [&_h2]:font-semibold [&_li]:ml-4 [&_p]:mb-2 [&_ul]:list-disc">
          <MarkdownTreeView tree={noteMarkdownTree(markdownExcerpt(text))} />
        </div>
      ) : null}
    </div>
  );
}

export function DocumentCard({ item, content }: { item: { id: string; thumbnail?: string }; content: ItemContentOf<"document"> }) {
  const thumbnail = resolvedAddress(item, item.thumbnail);
  const [failed, fail] = usePictureFailure(thumbnail);
  const kind = documentKind(content.extension);
  const format = documentFormatLabel(content.extension);
  return (
    <div data-card-kind="document" className="relative aspect-[1/1.18] w-full overflow-hidden rounded-2xl bg-paper shadow-sm ring-1 ring-inset ring-ink/10">
      {thumbnail && !failed ? (
        <RemotePicture src={thumbnail} onError={fail} className="absolute inset-0 h-full w-full object-cover object-top" />
      ) : kind === "markdown" ? (
        <MarkdownOpening address={resolvedAddress(item, content.url) ?? content.url} byteSize={content.byteSize} />
      ) : (
        <span className="absolute inset-0 flex items-center justify-center text-[44px] font-bold text-paper-foreground/10">{format}</span>
      )}
      <div className="absolute inset-x-0 bottom-0 flex items-center gap-2 bg-gradient-to-t from-paper via-paper/90 to-transparent px-3.5 pb-3 pt-8">
        <span className="rounded-sm bg-paper-foreground/80 px-1.5 py-0.5 text-[10px] font-bold text-paper">{format}</span>
        <span className="min-w-0 truncate text-[12.5px] font-semibold text-paper-foreground">{content.name}</span>
      </div>
    </div>
  );
}
