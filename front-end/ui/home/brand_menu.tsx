import { useEffect, useRef, type KeyboardEvent } from "react";
import type { HomeModel } from "../../foundation/home_model";
import { BrandMark } from "../page_kit/brand_mark";
import { Icon } from "../page_kit/icon";
import "./home.css";

export interface BrandMenuProps {
  m: HomeModel;
  open: boolean;
  onOpenChange(open: boolean): void;
  onLang(lang: string): void;
  onPlace(place: string): void;
}

function menuEntries(menu: HTMLElement | null): HTMLElement[] {
  if (!menu) return [];
  return [...menu.querySelectorAll<HTMLElement>("[role]")].filter((element) => (element.getAttribute("role") ?? "").startsWith("menuitem"));
}

/** The product button of the top bar and its menu of places and languages. */
export function BrandMenu({ m, open, onOpenChange, onLang, onPlace }: BrandMenuProps) {
  const buttonRef = useRef<HTMLButtonElement>(null);
  const menuRef = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!open) return;
    menuEntries(menuRef.current)[0]?.focus();
    const pressOutside = (event: PointerEvent) => {
      const target = event.target as Node | null;
      if (target && (menuRef.current?.contains(target) || buttonRef.current?.contains(target))) return;
      onOpenChange(false);
    };
    document.addEventListener("pointerdown", pressOutside);
    return () => document.removeEventListener("pointerdown", pressOutside);
  }, [open, onOpenChange]);

  const closeToButton = () => {
    onOpenChange(false);
    buttonRef.current?.focus();
  };

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    const entries = menuEntries(menuRef.current);
    if (entries.length === 0) return;
    const at = entries.indexOf(document.activeElement as HTMLElement);
    let next: number;
    switch (event.key) {
      case "ArrowDown":
        next = at < 0 ? 0 : (at + 1) % entries.length;
        break;
      case "ArrowUp":
        next = at < 0 ? entries.length - 1 : (at - 1 + entries.length) % entries.length;
        break;
      case "Home":
        next = 0;
        break;
      case "End":
        next = entries.length - 1;
        break;
      case "Escape":
        event.preventDefault();
        closeToButton();
        return;
      default:
        return;
    }
    event.preventDefault();
    entries[next].focus();
  };

  const languagesLabel = m.menu.languages.map((language) => language.label).join(" / ");
  return (
    <div className="brandwrap">
      <button
        ref={buttonRef}
        type="button"
        className={open ? "brand open" : "brand"}
        aria-label={m.menu.spoken}
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={() => onOpenChange(!open)}
      >
        <BrandMark label={m.markSpoken} />
        <span className="name">{m.name}</span>
        <Icon name="chevronDown" size={16} className="chev" style={{ color: "#FFFFFF" }} />
      </button>
      {open && (
        <div ref={menuRef} className="menu" role="menu" aria-label={m.menu.spoken} onKeyDown={onKeyDown}>
          {m.menu.items.map((item) => (
            <button
              key={item.place}
              type="button"
              role="menuitem"
              tabIndex={-1}
              onClick={() => {
                onPlace(item.place);
                closeToButton();
              }}
            >
              <Icon name={item.icon} size={20} />
              <span>{item.label}</span>
            </button>
          ))}
          <div className="line" role="separator" />
          <div className="langs" role="group" aria-label={languagesLabel}>
            {m.menu.languages.map((language) => (
              <button
                key={language.lang}
                type="button"
                role="menuitemradio"
                aria-checked={language.chosen}
                lang={language.lang}
                tabIndex={-1}
                className={language.chosen ? "chosen" : undefined}
                onClick={() => {
                  onLang(language.lang);
                  closeToButton();
                }}
              >
                {language.label}
              </button>
            ))}
          </div>
        </div>
      )}
    </div>
  );
}
