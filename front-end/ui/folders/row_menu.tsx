// The row menu: what can be done with one document or the whole selection. Keyboard-navigable
// with wrap-around; Escape and the actions give the focus back to the row it was opened on.
import { useEffect, useRef, type KeyboardEvent, type ReactNode } from "react";
import { Icon } from "../page_kit/icon";
import type { FolderStrings } from "./folder_strings";
import { StrokePicture } from "../page_kit/stroke_pictures";

export type RowActionKind = "open" | "sign" | "favourite" | "move" | "editPlace" | "trash";

export interface RowAction {
  action: RowActionKind;
  ids: string[];
}

export type MenuChoice = RowActionKind | "selectSeveral";

export interface RowMenuProps {
  s: FolderStrings;
  count: number;
  x: number;
  y: number;
  onChoose(choice: MenuChoice): void;
  /** Escape: close and give the focus back. */
  onEscape(): void;
  /** A press outside: close, leaving the focus where it goes. */
  onOutside(): void;
}

export function RowMenu({ s, count, x, y, onChoose, onEscape, onOutside }: RowMenuProps) {
  const menu = useRef<HTMLDivElement>(null);

  useEffect(() => {
    menu.current?.querySelector<HTMLElement>('[role="menuitem"]')?.focus();
  }, []);

  useEffect(() => {
    const onPress = (event: MouseEvent) => {
      if (menu.current && !menu.current.contains(event.target as Node)) onOutside();
    };
    document.addEventListener("mousedown", onPress, true);
    return () => document.removeEventListener("mousedown", onPress, true);
  }, [onOutside]);

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    const all = [...(menu.current?.querySelectorAll<HTMLElement>('[role="menuitem"]') ?? [])];
    const at = all.indexOf(document.activeElement as HTMLElement);
    const moves: Record<string, number> = {
      ArrowDown: (at + 1) % all.length,
      ArrowUp: (at - 1 + all.length) % all.length,
      Home: 0,
      End: all.length - 1,
    };
    if (event.key in moves) {
      event.preventDefault();
      all[moves[event.key]]?.focus();
    } else if (event.key === "Escape") {
      event.preventDefault();
      // The shell's own Escape (closing the preview) is not for this press.
      event.stopPropagation();
      onEscape();
    } else if (event.key === "Tab") {
      event.preventDefault();
    }
  };

  const item = (choice: MenuChoice, label: string, picture: ReactNode, className?: string) => (
    <button type="button" role="menuitem" tabIndex={-1} className={className} data-choice={choice} onClick={() => onChoose(choice)}>
      {picture}
      <span>{label}</span>
    </button>
  );

  return (
    <div
      ref={menu}
      className="rowmenu"
      role="menu"
      aria-label={s.rowMenuSpoken}
      style={{ left: x, top: y }}
      onKeyDown={onKeyDown}
      onContextMenu={(event) => event.preventDefault()}
    >
      {count > 1 && <div className="mh">{s.selectedCount(count)}</div>}
      {item("open", s.menuOpen, <Icon name="document" size={17} />)}
      {item("sign", s.menuSign, <StrokePicture name="pen" size={17} />)}
      {item("favourite", s.menuFavourite, <Icon name="favorite" size={17} />)}
      {item("move", s.menuMoveToFolder, <Icon name="folderTree" size={17} />)}
      {item("editPlace", s.menuEditPlace, <Icon name="locations" size={17} />)}
      {item("selectSeveral", s.selectSeveral, <Icon name="listView" size={17} />)}
      <div className="line" role="separator" />
      {item("trash", s.menuMoveToTrash, <Icon name="trash" size={17} />, "danger")}
    </div>
  );
}
