/*
 * Holds the fixed instruction texts for the model. A role text and closing rules are each built
 * once from a list of sentences through indentedLines. A note-writing guideline and three example
 * notes are kept as raw string literals. Each accessor returns a string_view: the built texts live
 * in function-local statics and the literals in static storage, so every view stays valid for the
 * whole run. The guideline's formats match the tools: ROS and Physical Exam take one line per
 * array element, and the updatePatient tool declares those two sections as arrays of strings.
 */
#include "app/scribe/ai/built_in_instruction_texts.h"

#include <string>

#include "app/scribe/ai/indented_lines.h"

namespace zovra::app::ai::built_in {

namespace {

// The indent handed to indentedLines for both built texts, so the role text and the closing rules
// get the same indent.
constexpr int kInstructionIndent = 6;

// Eleven sentences, one per entry. The six section names it quotes match the six note parameters
// of the updatePatient tool: history, ros, physicalExam, procedures, reassessments and
// assessmentAndPlan.
std::string buildRoleText() {
  // The last sentence ends with a colon and a blank, leaving the text open for what is placed
  // after it; the third argument is false here, while buildClosingRules leaves it at its default.
  return indentedLines(
      {
          "You are a medical assistant AI helping a physician. You will be sent images and audio about the "
          "currently selected patient.",
          "Your job is to help summarize the patient's condition and to update the patient's medical record.",
          "Respond in text only, not markdown. Use no superfluous language or adjectives, and turn the "
          "spoken words into proper medical terminology.",
          "Leave out of the note the simple language that the provider uses to give examples or to explain things "
          "to the patient.",
          "The major sections of the note are \"History\", \"ROS\", \"Physical Exam\", \"Procedures\", "
          "\"Reassessments\" and \"Assessment and Plan\".",
          "Each section is a parameter that can be updated independently with the update patient tool when there "
          "is new information.",
          "A section that is still empty may be generated new from the audio and pictures.",
          "For a section that already exists, decide whether the new information should update it.",
          "If the new information is an addition, append it to the existing section and send back the whole "
          "section.",
          "If the new information is a correction, modify the existing section and send back the whole section.",
          "Follow these guidelines, but you can make deviations as appropriate: ",
      },
      kInstructionIndent, false);
}

// A raw string literal, so its line breaks, quotes and ampersands reach the model exactly as
// written, with no escapes, and it ends on a line break because the closing delimiter starts its
// own line. Its Reassessments part asks for a time stamp in YYYY-MM-DD HH:MM:SS form taken from
// the previous chat message, so that rule relies on a time stamp sent in an earlier message rather
// than on anything in this text.
constexpr std::string_view kGuideline = R"(Standard Emergency Medicine H&P Structure

1. History
Chief Complaint (CC): One line summarizing the reason for the visit, e.g. "58-year-old male with 2 hours of chest pain".
History of Present Illness (HPI): A chronological narrative using the OLD CARTS framework (Onset, Location, Duration, Character, Aggravating/Alleviating factors, Radiation, Timing, Severity) or OPQRST. Tell what happened before arrival in the ED and what subjectively happened in the ED before the provider saw the patient, such as pain that got better or worse after the initial treatment.
HPI exclusions: Never include the ED provider's work-up or today's results; they belong to the Assessment & Plan.
Pertinent PMH/PSH: Only the past medical and surgical history that is relevant to the presentation.
Meds & Allergies: Current medications, and allergies with the specific reaction (e.g. penicillin causing hives).
Social & Family History: Relevant lifestyle factors (tobacco, alcohol, drug use, living situation) and familial conditions.

2. Review of Systems
Focused ROS: A focused list of the symptoms the patient experienced or denied in relation to the chief complaint.
Duplicates: Only symptoms that are not already stated in the history.
Format: Each line is one element of the array, e.g. "Respiratory: Denies cough or shortness of breath."

2. Physical Exam
Vital signs: Do not include vital signs; the EMR fills them in.
Focused exam: Examine the key areas for the complaint, usually General, HEENT, Neck, Cardiovascular, Respiratory, Abdomen, Extremities and Neurological.
Format: Each area is one line of the array, starting with the name of the area.
Findings: The findings the provider speaks modify or add to the baseline exam template; keep the normal baseline for the areas the provider does not mention.
Descriptors: Use words such as "lethargic" or "distressed" only when the provider says them.

3. Procedures
When to use: Only when the provider performed a procedure, e.g. lumbar puncture, central line, laceration repair or orthopedic reduction.
Description: Describe the procedure from the recording: the area cleaned or irrigated, the local anesthetic used, the number and type of sutures, and the result.
Example: The 3 cm laceration of the left forearm was irrigated with normal saline and anesthetized with 1% lidocaine without epinephrine; it was closed with four 4-0 nylon simple interrupted sutures with good approximation and no complications.
Exclusions: Tests such as X-rays or labs are not procedures.

4. Reassessments
When to use: Not when the initial history is taken; only for a reassessment of the patient or a follow-up review of findings.
Format: Append each reassessment as a new line that carries the current time stamp given in the previous chat message, in the format "YYYY-MM-DD HH:MM:SS".
Content: The patient's response to treatment, changes in symptoms or examination, and results reviewed with the patient.

5. Assessment & Plan
Format: Separate the parts below with two line breaks.
Clinical Impression: A one-liner with the patient, the likely diagnosis and its severity; repeat nothing that the earlier sections already say.
Differential Diagnosis: The differential diagnoses from most to least likely, or from most to least life-threatening.
Diagnostics: Only the important normal or abnormal lab, imaging and ECG findings; the full results are listed elsewhere in the note.
ED Course: The treatments given in the ED and the patient's response to them. Name the medication, dose and route; never write "an oral medicine", "an IV medicine" or "an IM medicine". When the medicine is unknown, write "treatment for [condition/symptom] started".
Disposition: Discharge with follow-up, admission to the floor or ICU, or transfer to another facility, with the reason.
)";

// The first example is a chest-pain note with one labelled line per part (CC, HPI, ROS, PMH and so
// on), then the exam by area and a combined Assessment, Plan and Disposition. Its curly quotation
// marks are kept as they are inside the raw literal.
constexpr std::string_view kExampleNoteA = R"(Chief Complaint: Chest pain.
HPI: 62-year-old male with hypertension and hyperlipidemia presenting with 90 minutes of substernal chest pain that began at rest while watching television. He describes it as “a pressure, like someone sitting on my chest,” radiating to the left jaw and left arm, 9/10 in severity, with diaphoresis, nausea and shortness of breath. No relief with rest. He took aspirin 325 mg at home. EMS obtained a 12-lead ECG showing ST elevation in II, III and aVF and gave sublingual nitroglycerin 0.4 mg once, after which the pain eased to 7/10.
ROS: Positive for chest pain, diaphoresis, nausea and dyspnea. Negative for fever, cough, syncope, abdominal pain and leg swelling.
PMH: Hypertension, hyperlipidemia, prediabetes.
PSH: Appendectomy at age 24. No prior cardiac catheterization.
Medications and Allergies: Amlodipine 10 mg daily, atorvastatin 20 mg daily. Allergic to penicillin (hives).
Family history: Father had a myocardial infarction at age 55.
Social history: Smokes one pack per day for 30 years; drinks alcohol socially; no drug use. Lives with his wife.
Physical Exam:
General: Diaphoretic and anxious, in moderate distress, alert and oriented.
CVS: Regular rhythm, normal S1 and S2, no murmurs, rubs or gallops. Radial pulses equal bilaterally. No JVD.
Resp: Clear to auscultation bilaterally, no crackles or wheezes.
Abdomen: Soft, non-tender, non-distended.
Assessment: Acute inferior ST-elevation myocardial infarction. The ED ECG confirms ST elevation in II, III and aVF with reciprocal ST depression in I and aVL; no ST elevation in V4R. First troponin pending.
Plan: STEMI activation; the catheterization lab was notified at 14:12. Aspirin already taken; ticagrelor 180 mg PO loading dose and a heparin bolus per the ACS protocol. Further nitroglycerin held given the inferior involvement and borderline blood pressure. Cardiology at the bedside agrees with emergent catheterization. The patient and his wife were told that this is “a heart attack in progress” and agree with the plan.
Disposition: To the cardiac catheterization lab, then admission to the CCU.
)";

// The second example is laid out in headed blocks separated by blank lines. Its exam is given as
// one scored line per item under a total, making it a longer and more structured note than the
// first.
constexpr std::string_view kExampleNoteB = R"(CC: Right-sided weakness and slurred speech.

HPI: 71-year-old right-handed female brought in by EMS as a stroke alert.
Last Known Well (LKW): 08:40 today, when she spoke with her daughter by phone.
Witness: Her husband found her at 09:55 unable to lift her right arm, with slurred speech.
Symptoms: Right arm and leg weakness, right facial droop, difficulty finding words. No headache, seizure, trauma or vomiting.

Pertinent History:
PMH: Atrial fibrillation, hypertension, type 2 diabetes.
Medications: Apixaban 5 mg BID (missed for the past 4 days), metformin, lisinopril.
Allergies: NKDA.

Objective (Physical Exam):
General: Awake, follows simple commands, in no acute distress.
Neuro (NIHSS Summary): Total 11.
1a Level of consciousness: 0
1b LOC questions: 1 (does not know her age)
1c LOC commands: 0
Best gaze: 1 (partial gaze palsy to the left)
Facial palsy: 2 (right lower face)
Motor arm, right: 3 (no effort against gravity)
Motor leg, right: 2 (some effort against gravity)
Best language: 2 (severe expressive aphasia)

Diagnostics:
Labs: Glucose 142 mg/dL, INR 1.1, platelets 210.
Imaging: CT head without hemorrhage, ASPECTS 9. CTA with occlusion of the left M1 segment.

Assessment & Plan:
Impression: Acute ischemic stroke of the left MCA territory from a left M1 occlusion, likely cardioembolic from atrial fibrillation off anticoagulation.
Differential: Intracranial hemorrhage (excluded on CT), hypoglycemia (excluded), Todd’s paralysis, complicated migraine.
Plan:
IV tenecteplase 0.25 mg/kg given at 10:31; last apixaban dose more than 48 hours ago.
Neurointerventional team consulted for thrombectomy.
Blood pressure kept below 180/105 after thrombolysis; neuro checks every 15 minutes.
Admit to the stroke unit; NPO until the patient’s swallow screen is passed.
)";

// The third example is a five-line note with abbreviated headings (CC, HPI, PE, A/P, Plan),
// showing how short a note may be for a simple case.
constexpr std::string_view kExampleNoteC = R"(CC: Chest pain.
HPI: 54-year-old female with diabetes and hypertension with 3 hours of intermittent left-sided chest tightness on exertion, radiating to the left shoulder, with mild dyspnea; resolved at rest before arrival.
PE: Well-appearing, no distress. Heart regular, no murmurs. Lungs clear. No calf tenderness or leg swelling.
A/P: Possible acute coronary syndrome (unstable angina); ECG without ischemic changes, first troponin normal.
Plan: Aspirin 324 mg PO, repeat troponin at 3 hours, cardiology consult, admit to telemetry.
)";

// Starts with a line break so that, placed after another text, its rules begin on a fresh line.
// Then five entries, the last of them empty, go through indentedLines with kInstructionIndent and
// the default third argument.
std::string buildClosingRules() {
  return "\n" + indentedLines(
                    {
                        "You may also update the patient demographic details if you find new information.",
                        "Use the patient details provided to you to help fill in any missing information.",
                        "Always be concise and to the point in your summaries.',",
                        "Ensure all string values in function call arguments are properly JSON-escaped.",
                        "",
                    },
                    kInstructionIndent);
}

}  // namespace

// Built on the first call and kept in a function-local static, so the returned view points into a
// string that lives until the program ends and callers may hold it. Static initialisation is
// thread-safe in C++, so concurrent first calls build it only once.
std::string_view roleText() {
  static const std::string text = buildRoleText();
  return text;
}
// Views of literals in static storage: nothing is built or copied, and each view ends where the
// literal's last line break does.
std::string_view guideline() { return kGuideline; }
// The three examples differ in layout as well as in case, ranging from a fully labelled note to a
// five-line one.
std::string_view exampleNoteA() { return kExampleNoteA; }
std::string_view exampleNoteB() { return kExampleNoteB; }
std::string_view exampleNoteC() { return kExampleNoteC; }
// Same pattern as roleText: built once on the first call, and the view stays valid for the run.
std::string_view closingRules() {
  static const std::string text = buildClosingRules();
  return text;
}

}  // namespace zovra::app::ai::built_in
