// Where the main window's notices stack. For now it shows nothing.
export interface NoticeAreaProps {
  position: "bottom-center";
  expand: boolean;
  gap: number;
  offset: number;
  visibleToasts: number;
  width: number;
}

export const MAIN_WINDOW_NOTICE_AREA: NoticeAreaProps = {
  position: "bottom-center",
  expand: true,
  gap: 10,
  offset: 24,
  visibleToasts: 4,
  width: 480,
};

export function NoticeArea(_props: NoticeAreaProps) {
  return null;
}
