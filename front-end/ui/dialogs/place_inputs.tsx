// The three place inputs of the folder and upload dialogs, top level first.
export const PLACE_PLACEHOLDERS = ["Lemari A", "Rak 1", "Ordner 2"] as const;

export function PlaceInputs({
  legend,
  labels,
  levels,
  onChange,
}: {
  legend: string;
  labels: readonly string[];
  levels: readonly string[];
  onChange(levels: string[]): void;
}) {
  return (
    <fieldset className="levels">
      <legend>{legend}</legend>
      {labels.map((label, index) => (
        <label key={label} className="fdfield">
          <span className="lbl">{label}</span>
          <input
            type="text"
            value={levels[index]}
            placeholder={PLACE_PLACEHOLDERS[index]}
            onChange={(event) => {
              const value = event.target.value;
              onChange(levels.map((level, at) => (at === index ? value : level)));
            }}
          />
        </label>
      ))}
    </fieldset>
  );
}
