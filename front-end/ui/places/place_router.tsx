// Picks the place screen the shell's place route names; an unknown name shows nothing.
import type { AppClock } from "../../foundation/app_clock";
import type { RecordsRepository } from "../../foundation/records";
import { CalendarPlace } from "./calendar/calendar_place";
import { ContactsPlace } from "./contacts/contacts_place";
import { DraftPlace } from "./draft/draft_place";
import { HelpPlace } from "./help/help_place";
import { LocationsPlace } from "./locations/locations_place";
import { PasswordsPlace } from "./passwords/passwords_place";
import { SettingsPlace } from "./settings/settings_place";
import { SharedPlace } from "./shared/shared_place";
import { TrashPlace } from "./trash/trash_place";

export interface PlaceProps {
  place: string;
  repo?: RecordsRepository;
  clock?: AppClock;
  lang: string;
  onNavigate?(key: string): void;
  onOpenPaper?(fileId: string): void;
  onSignPaper?(requestId: string, fileId: string): void;
  onMailto?(address: string): void;
  /** Opens the backup dialog on its tab: the one place where a backup is made or restored. */
  onOpenBackup?(tab: "encrypted" | "zip" | "restore"): void;
  /** Opens the sync dialog: the one place where the phone is synced or a sync file saved. */
  onOpenSync?(): void;
}

export function PlaceRouter(props: PlaceProps) {
  switch (props.place) {
    case "shared":
      return <SharedPlace {...props} />;
    case "calendar":
      return <CalendarPlace {...props} />;
    case "contacts":
      return <ContactsPlace {...props} />;
    case "passwords":
      return <PasswordsPlace {...props} />;
    case "locations":
      return <LocationsPlace {...props} />;
    case "draft":
      return <DraftPlace {...props} />;
    case "trash":
      return <TrashPlace {...props} />;
    case "settings":
      return <SettingsPlace {...props} />;
    case "help":
      return <HelpPlace {...props} />;
    default:
      return null;
  }
}
