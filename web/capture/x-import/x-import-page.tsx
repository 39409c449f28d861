// The X bookmarks import page ("/imports"): eight post cards around a centre card that shows
// the phase, the running count and the buttons to open X, close or go to the bookmarks.
import { motion, useReducedMotion, useSpring, useTransform } from "motion/react";
import { useEffect, useRef, useState, useSyncExternalStore } from "react";
import { useNavigate } from "react-router";
import { openExternalUrl } from "../../pages/services/external-opener";
import { AppButton } from "../../ui/kit/buttons";
import { cn } from "../../ui/kit/class-names";
import { Icon, icons } from "../../ui/kit/icons";
import { Spinner } from "../../ui/kit/spinner";
import { pathOfView } from "../../ui/layout/view-paths";
import { pageXBookmarksImport, X_BOOKMARKS_PAGE, type RecentPost, type XBookmarksImport } from "./x-bookmarks-import";
import { BACKGROUND_CARDS, formatCount, xImportTexts, type XImportAction } from "./x-import-texts";

export interface XImportPageProps {
  store?: XBookmarksImport;
  openUrl?: (url: string) => Promise<void>;
}

function PostCard({ post, lines, media }: { post: RecentPost | undefined; lines: number; media: boolean }) {
  // What the card holds when the page opens shows at once; later posts fade in.
  const opened = useRef(false);
  useEffect(() => {
    opened.current = true;
  }, []);
  return (
    <div className="w-[240px] rounded-2xl border border-ink/10 bg-desktop-raised p-3 shadow-[0_8px_30px_rgba(0,0,0,0.08)]">
      {/* A new key mounts the content afresh: it fades in from a blur. */}
      <motion.div
        key={post?.id ?? "empty"}
        initial={opened.current ? { opacity: 0, filter: "blur(8px)" } : false}
        animate={{ opacity: 1, filter: "blur(0px)" }}
        transition={{ duration: 0.6 }}
      >
        {post ? <FilledPost post={post} lines={lines} /> : <EmptyPost lines={lines} media={media} />}
      </motion.div>
    </div>
  );
}

function FilledPost({ post, lines }: { post: RecentPost; lines: number }) {
  const avatar = post.author.profileImageUrl;
  return (
    <div data-import-post={post.id}>
      <div className="flex items-center gap-2">
        {avatar ? (
          <img src={avatar} alt="" className="size-7 rounded-full object-cover" referrerPolicy="no-referrer" />
        ) : (
          <span className="flex size-7 items-center justify-center rounded-full bg-ink/10 text-[12px] font-semibold text-ink">
            {post.author.name.slice(0, 1).toUpperCase()}
          </span>
        )}
        <div className="min-w-0 flex-1 leading-tight">
          <div className="truncate text-[12px] font-semibold text-ink">{post.author.name}</div>
          <div className="truncate text-[11px] text-ink/65">@{post.author.username}</div>
        </div>
        <Icon icon={icons.brandX} size={14} className="text-ink/65" />
      </div>
      <p className={cn("mt-2 text-[12px] leading-snug text-ink/80", lines > 2 ? "line-clamp-3" : "line-clamp-2")}>{post.text}</p>
    </div>
  );
}

function EmptyPost({ lines, media }: { lines: number; media: boolean }) {
  return (
    <div aria-hidden>
      <div className="flex items-center gap-2">
        <span className="size-7 rounded-full bg-ink/8" />
        <span className="h-2.5 w-24 rounded-full bg-ink/8" />
      </div>
      <div className="mt-3 space-y-1.5">
        {Array.from({ length: lines }, (_, i) => (
          <div key={i} className={cn("h-2 rounded-full bg-ink/6", i === lines - 1 ? "w-2/3" : "w-full")} />
        ))}
      </div>
      {media && <div className="mt-3 h-16 rounded-lg bg-ink/5" />}
    </div>
  );
}

function SpringCount({ value }: { value: number }) {
  const reduced = useReducedMotion();
  const spring = useSpring(reduced ? value : 0, { stiffness: 55, damping: 20 });
  const shown = useTransform(spring, (v) => formatCount(Math.round(v)));
  const [text, setText] = useState(formatCount(reduced ? value : 0));
  useEffect(() => {
    if (reduced) spring.jump(value);
    else spring.set(value);
  }, [value, reduced, spring]);
  useEffect(() => shown.on("change", setText), [shown]);
  return <span data-import-count={value}>{reduced ? formatCount(value) : text}</span>;
}

export function XImportPage({ store = pageXBookmarksImport(), openUrl = openExternalUrl }: XImportPageProps) {
  const state = useSyncExternalStore(store.subscribe, store.read);
  const navigate = useNavigate();
  const texts = xImportTexts(state);
  const showPosts = state.phase === "importing" || state.phase === "done";

  const run = (action: XImportAction) => {
    if (action === "open-x") {
      store.expectPosts();
      void openUrl(X_BOOKMARKS_PAGE).catch((error) => console.error("❌ X couldn't be opened.", error));
      return;
    }
    if (action === "done") store.reset();
    navigate(pathOfView("x-bookmarks"));
  };

  return (
    <section data-imports-page data-import-phase={state.phase} className="relative h-full overflow-hidden bg-desktop-canvas">
      <div className="pointer-events-none absolute inset-0">
        {BACKGROUND_CARDS.map((card, i) => (
          <div
            key={i}
            className="absolute top-1/2 left-1/2 opacity-70"
            style={{ transform: `translate(-50%, -50%) translate(${card.x}px, ${card.y}px) rotate(${card.tilt}deg)` }}
          >
            <PostCard post={showPosts ? state.progress.recent[i] : undefined} lines={card.lines} media={card.media} />
          </div>
        ))}
      </div>
      <div className="absolute inset-0 flex items-center justify-center">
        <div data-import-card className="w-[380px] rounded-3xl border border-ink/10 bg-desktop-raised p-6 text-center shadow-[0_24px_60px_rgba(0,0,0,0.14)]">
          <div className="mx-auto flex size-11 items-center justify-center rounded-2xl bg-ink text-canvas">
            <Icon icon={icons.brandX} size={22} />
          </div>
          <h1 className="mt-4 text-[19px] font-semibold text-ink">Import from X</h1>
          {texts.intro && (
            <>
              <p className="mt-1 text-[13px] font-medium text-ink/70">{texts.intro.line}</p>
              <p className="mt-3 flex items-center justify-center gap-2 text-[13px] text-ink/65">
                {texts.intro.spinner && <Spinner size="sm" label="Waiting for X" />}
                {texts.intro.detail}
              </p>
            </>
          )}
          {texts.status && (
            <p data-import-status className="mt-1 flex items-center justify-center gap-1.5 text-[13px] text-ink/65">
              {texts.status.done ? <Icon icon={icons.check} size={14} /> : <Spinner size="sm" label="Importing" />}
              {texts.status.text}
            </p>
          )}
          {texts.figure && (
            <div className="mt-5">
              <div className="text-[44px] leading-none font-semibold tracking-tight text-ink tabular-nums">
                <SpringCount value={texts.figure.count} /> <span className="text-[20px] font-medium text-ink/65">{texts.figure.unit}</span>
              </div>
              {texts.figure.below && <p className="mt-2 text-[12px] text-ink/65">{texts.figure.below}</p>}
            </div>
          )}
          {texts.words && (
            <div className="mt-5">
              <div className="text-[24px] font-semibold text-ink">{texts.words.title}</div>
              <p className="mt-1 text-[13px] text-ink/65">{texts.words.detail}</p>
            </div>
          )}
          <div className="mt-6 flex items-center justify-center gap-2">
            {texts.footerNote && <span className="mr-auto text-left text-[12px] text-ink/65">{texts.footerNote}</span>}
            {texts.secondary && (
              <AppButton tone="quiet" onClick={() => run(texts.secondary!.action)}>
                {texts.secondary.label}
              </AppButton>
            )}
            <AppButton tone="primary" data-import-primary onClick={() => run(texts.primary.action)}>
              {texts.primary.label}
            </AppButton>
          </div>
        </div>
      </div>
    </section>
  );
}
