// A collection's coloured folder mark, and the folder drawing with its preview papers.
import { motion, useReducedMotion } from "motion/react";
import type { ReactNode } from "react";
import { cn } from "../kit/class-names";
import { FOLDER_MARK_SIZES, folderColour, folderColourVariable, folderPaperPoses } from "./folder-colour";

export function FolderMark({ collectionId, size = "small", className }: { collectionId: string; size?: keyof typeof FOLDER_MARK_SIZES | number; className?: string }) {
  const px = typeof size === "number" ? size : FOLDER_MARK_SIZES[size];
  return (
    <svg aria-hidden width={px} height={px} viewBox="0 0 16 16" className={cn("shrink-0", className)} data-folder-colour={folderColour(collectionId)}>
      <path d="M1.5 4.2c0-.9.7-1.6 1.6-1.6h3.1l1.5 1.5h5.2c.9 0 1.6.7 1.6 1.6v6.6c0 .9-.7 1.6-1.6 1.6H3.1c-.9 0-1.6-.7-1.6-1.6z" fill={folderColourVariable(folderColour(collectionId))} />
      <path d="M1.5 6.4h13" stroke="rgba(0,0,0,.14)" strokeWidth="0.8" />
    </svg>
  );
}

export function FolderDrawing({ collectionId, papers, label, open }: { collectionId: string; papers: ReactNode[]; label: ReactNode; open: boolean }) {
  const reduced = useReducedMotion();
  const shown = papers.slice(0, 3);
  const poses = folderPaperPoses(shown.length, open && !reduced);
  const colour = folderColourVariable(folderColour(collectionId));
  return (
    <div className="relative aspect-[5/4] w-full" data-folder-drawing>
      <svg aria-hidden viewBox="0 0 250 200" className="absolute inset-0 h-full w-full">
        <path d="M14 30c0-8 6-14 14-14h62c5 0 9 2 12 6l10 12h110c8 0 14 6 14 14v138c0 8-6 14-14 14H28c-8 0-14-6-14-14z" fill={colour} />
        <path d="M14 30c0-8 6-14 14-14h62c5 0 9 2 12 6l10 12h110c8 0 14 6 14 14v138c0 8-6 14-14 14H28c-8 0-14-6-14-14z" fill="rgba(0,0,0,.16)" />
      </svg>
      <div className="absolute z-[1]" style={{ left: "11%", right: "11%", top: "19%", bottom: "14%" }}>
        {shown
          .map((paper, index) => (
            <motion.div
              key={index}
              data-folder-paper
              className="absolute inset-0 overflow-hidden rounded-lg bg-paper shadow-md ring-1 ring-[#000]/5"
              initial={false}
              animate={{ x: `${poses[index].x}%`, y: `${poses[index].y}%`, rotate: poses[index].rotate }}
              transition={{ type: "spring", stiffness: 300, damping: 24 }}
            >
              {paper}
            </motion.div>
          ))
          .reverse()}
      </div>
      <div className="absolute inset-x-[5.6%] bottom-0 z-[2] flex h-[58%] items-center justify-center rounded-b-[14px] rounded-t-md px-3 text-center shadow-[0_-2px_8px_rgb(0_0_0/0.12)]" style={{ background: `color-mix(in oklab, ${colour} 88%, white)` }}>
        {label}
      </div>
    </div>
  );
}
