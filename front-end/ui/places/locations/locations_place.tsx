// The three-level tree of physical places with a shelf picture and an add/edit form, on
// demonstration nodes the screen holds; the register's locations are not read.
import { useState, type FormEvent } from "react";
import {
  ActionButton,
  BodyText,
  Card,
  FieldLabel,
  HeaderRow,
  InspectorPane,
  ListPane,
  PageTitle,
  PlacePage,
  PrimaryButton,
  RowText,
  SecondaryButton,
  SectionTitle,
  SmallLabel,
} from "../place_kit";
import {
  addedLocation,
  addFormFor,
  DEMO_LOCATIONS,
  editedLocation,
  locationPath,
  treeOrder,
  withLevel,
  type LocationForm,
  type LocationLevel,
  type LocationNode,
} from "./location_tree";
import { locationsStrings, type LocationsStrings } from "./locations_strings";
import "./locations_place.css";

export interface LocationsPlaceProps {
  lang: string;
}

const INDENT_PER_LEVEL = 20;

export function LocationsPlace({ lang }: LocationsPlaceProps) {
  const s = locationsStrings(lang);
  const [nodes, setNodes] = useState<LocationNode[]>(() => [...DEMO_LOCATIONS]);
  const [selectedId, setSelectedId] = useState<string>("loc-1-1-1");
  const [mode, setMode] = useState<"add" | "edit" | null>(null);
  const [form, setForm] = useState<LocationForm>({ level: 1, parentId: "", name: "", caption: "" });

  const shown = nodes.find((node) => node.id === selectedId) ?? nodes[0] ?? null;

  const save = (event: FormEvent) => {
    event.preventDefault();
    if (mode === "add") {
      const added = addedLocation(form, nodes, s.localPhoto);
      if (!added) return;
      setNodes((current) => [...current, added]);
      setSelectedId(added.id);
    } else if (mode === "edit" && shown) {
      const edited = editedLocation(shown, form);
      if (!edited) return;
      setNodes((current) => current.map((node) => (node.id === edited.id ? edited : node)));
    }
    setMode(null);
  };

  return (
    <PlacePage screen="locations">
      <ListPane label={s.listPane}>
        <HeaderRow>
          <PageTitle>{s.title}</PageTitle>
          <ActionButton
            quiet={mode !== null}
            onClick={() => {
              if (mode !== null) {
                setMode(null);
                return;
              }
              setForm(addFormFor(shown));
              setMode("add");
            }}
          >
            {mode !== null ? s.cancel : s.addLocation}
          </ActionButton>
        </HeaderRow>
        <BodyText>{s.intro}</BodyText>
        <div className="pk-stack" role="tree" aria-label={s.tree}>
          {treeOrder(nodes).map((node) => (
            <button
              key={node.id}
              type="button"
              role="treeitem"
              className="pk-row"
              aria-level={node.level}
              aria-selected={node.id === shown?.id}
              aria-pressed={node.id === shown?.id}
              style={{ marginLeft: (node.level - 1) * INDENT_PER_LEVEL, width: `calc(100% - ${(node.level - 1) * INDENT_PER_LEVEL}px)` }}
              onClick={() => {
                setSelectedId(node.id);
                setMode(null);
              }}
            >
              <RowText title={node.name} line={s.levels[node.level]}>
                <SmallLabel>
                  {node.paperCount} {s.papers}
                </SmallLabel>
              </RowText>
            </button>
          ))}
        </div>
      </ListPane>
      <InspectorPane label={s.inspectorPane}>
        {mode !== null ? (
          <LocationFormCard s={s} mode={mode} form={form} nodes={nodes} onForm={setForm} onCancel={() => setMode(null)} onSave={save} />
        ) : (
          shown && (
            <Card>
              <SectionTitle>{locationPath(shown, nodes)}</SectionTitle>
              <BodyText>
                {s.levels[shown.level]} - {shown.paperCount} {s.originalsStored}
              </BodyText>
              <div className="pk-buttons">
                <SecondaryButton
                  onClick={() => {
                    setForm({ level: shown.level, parentId: shown.parentId ?? "", name: shown.name, caption: shown.photoCaption });
                    setMode("edit");
                  }}
                >
                  {s.editLevel}
                </SecondaryButton>
              </div>
              <div className="lc-preview">
                <SectionTitle>{s.photoPreview}</SectionTitle>
                <ShelfDiagram label={`${s.shelfDiagram}: ${shown.name}`} />
                <BodyText>{shown.photoCaption}</BodyText>
              </div>
            </Card>
          )
        )}
      </InspectorPane>
    </PlacePage>
  );
}

function LocationFormCard({
  s,
  mode,
  form,
  nodes,
  onForm,
  onCancel,
  onSave,
}: {
  s: LocationsStrings;
  mode: "add" | "edit";
  form: LocationForm;
  nodes: readonly LocationNode[];
  onForm(form: LocationForm): void;
  onCancel(): void;
  onSave(event: FormEvent): void;
}) {
  const parents = nodes.filter((node) => node.level === form.level - 1);
  return (
    <form className="pk-card" aria-label={s.form} onSubmit={onSave}>
      <SectionTitle>{mode === "add" ? s.addHeading : s.editHeading}</SectionTitle>
      {mode === "add" && (
        <>
          <FieldLabel text={s.level}>
            <select value={form.level} onChange={(event) => onForm(withLevel(form, Number(event.target.value) as LocationLevel, nodes))}>
              {([1, 2, 3] as const).map((level) => (
                <option key={level} value={level}>
                  {s.levels[level]}
                </option>
              ))}
            </select>
          </FieldLabel>
          {form.level > 1 && (
            <FieldLabel text={s.parent}>
              <select value={form.parentId} onChange={(event) => onForm({ ...form, parentId: event.target.value })}>
                {parents.length === 0 && <option value="">-</option>}
                {parents.map((node) => (
                  <option key={node.id} value={node.id}>
                    {locationPath(node, nodes)}
                  </option>
                ))}
              </select>
            </FieldLabel>
          )}
        </>
      )}
      <FieldLabel text={s.name}>
        <input type="text" required value={form.name} onChange={(event) => onForm({ ...form, name: event.target.value })} />
      </FieldLabel>
      <FieldLabel text={s.caption}>
        <input type="text" value={form.caption} onChange={(event) => onForm({ ...form, caption: event.target.value })} />
      </FieldLabel>
      <div className="pk-buttons">
        <SecondaryButton onClick={onCancel}>{s.cancel}</SecondaryButton>
        <PrimaryButton type="submit">{s.save}</PrimaryButton>
      </div>
    </form>
  );
}

/** A drawn stand-in for the shelf's photo: one shelf, three binders above, two boxes below. */
function ShelfDiagram({ label }: { label: string }) {
  return (
    <svg width={260} height={120} viewBox="0 0 260 120" role="img" aria-label={label}>
      <rect x={6} y={8} width={248} height={104} rx={4} fill="#FFFFFF" stroke="#CFD4DE" strokeWidth={2} />
      <line x1={6} y1={62} x2={254} y2={62} stroke="#CFD4DE" strokeWidth={2} />
      <rect x={22} y={18} width={26} height={40} fill="#7DBEF5" />
      <rect x={54} y={18} width={26} height={40} fill="#0061D4" />
      <rect x={86} y={18} width={26} height={40} fill="#7DBEF5" />
      <rect x={22} y={70} width={28} height={36} fill="#CBD2E0" />
      <rect x={56} y={70} width={28} height={36} fill="#CBD2E0" />
    </svg>
  );
}
