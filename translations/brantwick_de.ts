<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>ExitCodeHelp</name>
    <message>
        <location filename="../session/SessionOutcome.cpp" line="+11"/>
        <source>success</source>
        <translation>Erfolg</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>wrong password, or none given</source>
        <translation>falsches Passwort oder keines eingegeben</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>the settings file cannot be used</source>
        <translation>die Einstellungsdatei ist nicht verwendbar</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>the embedded firmware could not be read, extracted or sent, or does
not match its digests</source>
        <translation>die eingebettete Firmware konnte nicht gelesen, entpackt oder gesendet
werden oder passt nicht zu ihren Prüfsummen</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>port problem (missing, in use, no permission, not a serial port)</source>
        <translation>Problem mit dem Port (fehlt, belegt, keine Berechtigung, keine serielle
Schnittstelle)</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>the radio did not answer</source>
        <translation>das Funkgerät hat nicht geantwortet</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>wrong radio, or its boot version does not fit</source>
        <translation>falsches Funkgerät oder seine Boot-Version passt nicht</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>checksum or verify failure</source>
        <translation>Prüfsummen- oder Verifizierungsfehler</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>stopped by a signal (SIGINT, SIGTERM, SIGHUP)</source>
        <translation>durch ein Signal beendet (SIGINT, SIGTERM, SIGHUP)</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>the cable or the radio was disconnected during the update or readout
(update the radio again before it is used)</source>
        <translation>Kabel oder Funkgerät wurde während des Updates oder Auslesens getrennt
(das Funkgerät vor dem Einsatz erneut updaten)</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>usage error</source>
        <translation>Aufruffehler</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>an unexpected error, the results could not be written whole, or
the history could not be read</source>
        <translation>ein unerwarteter Fehler, die Ergebnisse konnten nicht vollständig
geschrieben werden, oder der Verlauf konnte nicht gelesen werden</translation>
    </message>
    <message>
        <location line="+50"/>
        <source>Exit codes:</source>
        <translation>Exit-Codes:</translation>
    </message>
</context>
<context>
    <name>HistoryTable</name>
    <message>
        <location filename="../cli/HistoryCommand.cpp" line="+124"/>
        <source>Started</source>
        <translation>Beginn</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Kind</source>
        <translation>Art</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Serial number</source>
        <translation>Seriennummer</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Outcome</source>
        <translation>Ergebnis</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Port</source>
        <translation>Port</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Firmware</source>
        <translation>Firmware</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Operator</source>
        <translation>Bediener</translation>
    </message>
    <message>
        <location line="-16"/>
        <source>readout</source>
        <translation>Auslesen</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>update</source>
        <translation>Update</translation>
    </message>
<message>
        <source>Slot</source>
        <translation>Steckplatz</translation>
    </message>
    </context>
<context>
    <name>OperatorLocale</name>
    <message>
        <source>en_US</source>
        <translation>de_DE</translation>
    </message>
</context>
<context>
    <name>OperatorText</name>
    <message>
        <location filename="../texts/OperatorTexts.cpp" line="+16"/>
        <location line="+242"/>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <location line="-240"/>
        <source>Extracting embedded files...</source>
        <translation>Eingebettete Dateien werden entpackt...</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Checking target radio...</source>
        <translation>Zielfunkgerät wird geprüft...</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Preparing to download ...</source>
        <translation>Download wird vorbereitet ...</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Downloading Loader code ...</source>
        <translation>Loader-Code wird übertragen ...</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Downloading Application code ...</source>
        <translation>Anwendungscode wird übertragen ...</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Downloading Loader code...</source>
        <translation>Loader-Code wird übertragen...</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Downloading page %1 of %2 from input DSP file ...</source>
        <translation>Seite %1 von %2 aus der DSP-Datei wird übertragen ...</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Erasing flash: %1 s left...</source>
        <translation>Flash wird gelöscht: noch %1 s...</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Download finished.</source>
        <translation>Download abgeschlossen.</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Download finished</source>
        <translation>Download abgeschlossen</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Update stopped.</source>
        <translation>Update abgebrochen.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>An update or readout is already running.</source>
        <translation>Es läuft bereits ein Update oder Auslesen.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Could not read embedded file attributes.</source>
        <translation>Die Attribute der eingebetteten Dateien konnten nicht gelesen werden.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Settings file unusable; no port is opened until it is repaired.</source>
        <translation>Einstellungsdatei unbrauchbar; bis zur Reparatur wird kein Port geöffnet.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>The settings file cannot be used: %1

No update or readout can start until it is repaired.</source>
        <translation>Die Einstellungsdatei kann nicht verwendet werden: %1

Bis sie repariert ist, kann kein Update und kein Auslesen starten.</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>The settings file cannot be used: %1</source>
        <translation>Die Einstellungsdatei kann nicht verwendet werden: %1</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>The embedded firmware set does not match its digests, so nothing is sent: %1.</source>
        <translation>Der eingebettete Firmware-Satz stimmt nicht mit seinen Prüfsummen überein, daher wird nichts gesendet: %1.</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>The password is not the factory password.</source>
        <translation>Das Passwort ist nicht das Werkspasswort.</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>No password given.</source>
        <translation>Kein Passwort eingegeben.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Could not create a working folder for the embedded files.</source>
        <translation>Für die eingebetteten Dateien konnte kein Arbeitsordner angelegt werden.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Could not write the embedded files to the working folder.</source>
        <translation>Die eingebetteten Dateien konnten nicht in den Arbeitsordner geschrieben werden.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Could not write the embedded files to the working folder %1: %2.</source>
        <translation>Die eingebetteten Dateien konnten nicht in den Arbeitsordner %1 geschrieben werden: %2.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Could not read embedded Loader file.</source>
        <translation>Die eingebettete Loader-Datei konnte nicht gelesen werden.</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Could not read embedded Code file.</source>
        <translation>Die eingebettete Code-Datei konnte nicht gelesen werden.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Could not open the extracted firmware files.</source>
        <translation>Die entpackten Firmware-Dateien konnten nicht geöffnet werden.</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>The COM port could not be opened.</source>
        <translation>Der COM-Port konnte nicht geöffnet werden.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Selected COM port is in use or not available.</source>
        <translation>Der gewählte COM-Port ist belegt oder nicht verfügbar.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Selected COM port is in use or not available.
%1</source>
        <translation>Der gewählte COM-Port ist belegt oder nicht verfügbar.
%1</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>The chosen COM port is in use or not available</source>
        <translation>Der gewählte COM-Port ist belegt oder nicht verfügbar</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Unable to start communication: COM port error</source>
        <translation>Kommunikation kann nicht starten: Fehler am COM-Port</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>%1
%2</source>
        <translation>%1
%2</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Could not read the radio&apos;s serial number and versions; the update goes on.</source>
        <translation>Seriennummer und Versionen des Funkgeräts konnten nicht gelesen werden; das Update läuft weiter.</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Communication error while trying to retrieve boot version.</source>
        <translation>Kommunikationsfehler beim Lesen der Boot-Version.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Error: the major boot versions of the radio and file are different.</source>
        <translation>Fehler: Die Boot-Hauptversionen von Funkgerät und Datei sind verschieden.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>The boot version is current and does not need to be upgraded.</source>
        <translation>Die Boot-Version ist aktuell und muss nicht aktualisiert werden.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>The target radio did not report its boot version.</source>
        <translation>Das Zielfunkgerät hat seine Boot-Version nicht gemeldet.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Communication error while trying to check target radio.</source>
        <translation>Kommunikationsfehler beim Prüfen des Zielfunkgeräts.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Target radio is not of the same type as the intended radio.</source>
        <translation>Das angeschlossene Funkgerät ist nicht vom Typ des vorgesehenen Funkgeräts.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Update in progress.  Really quit ?</source>
        <translation>Update läuft. Wirklich beenden?</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Communication error while retrieving version information.</source>
        <translation>Kommunikationsfehler beim Lesen der Versionsinformationen.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>The cable&apos;s adapter holds each reply for its %1 ms latency timer: this update takes %2 longer. Fix: the package&apos;s udev rule (plug the cable in again), or echo 1 | sudo tee /sys/bus/usb-serial/devices/%3/latency_timer</source>
        <translation>Der Adapter des Kabels hält jede Antwort für seinen Latenz-Timer von %1 ms zurück: Dieses Update dauert %2 länger. Abhilfe: die udev-Regel des Pakets (Kabel neu einstecken) oder echo 1 | sudo tee /sys/bus/usb-serial/devices/%3/latency_timer</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>about 1 second</source>
        <translation>etwa 1 Sekunde</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>about %1 seconds</source>
        <translation>etwa %1 Sekunden</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>about %1 minutes</source>
        <translation>etwa %1 Minuten</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Embedded Files</source>
        <translation>Eingebettete Dateien</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>COM Port</source>
        <translation>COM-Port</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Confirm</source>
        <translation>Bestätigen</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Communication</source>
        <translation>Kommunikation</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>%1 download stopped by the operator.</source>
        <translation>%1-Download vom Bediener abgebrochen.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Communication problem during %1 download: the radio stopped answering.</source>
        <translation>Kommunikationsproblem beim %1-Download: Das Funkgerät antwortet nicht mehr.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Communication problem during %1 download: the radio stopped answering (%2).</source>
        <translation>Kommunikationsproblem beim %1-Download: Das Funkgerät antwortet nicht mehr (%2).</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>%1 download failed: checksum mismatch after %3 resends.</source>
        <translation>%1-Download fehlgeschlagen: Prüfsummenfehler nach %3 Wiederholungen.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>%1 download failed: checksum mismatch (%2) after %3 resends.</source>
        <translation>%1-Download fehlgeschlagen: Prüfsummenfehler (%2) nach %3 Wiederholungen.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>%1 download failed: the radio reported a checksum mismatch.</source>
        <translation>%1-Download fehlgeschlagen: Das Funkgerät meldet einen Prüfsummenfehler.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>%1 download failed: the radio reported a checksum mismatch (%2).</source>
        <translation>%1-Download fehlgeschlagen: Das Funkgerät meldet einen Prüfsummenfehler (%2).</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Flash Verify failed at address: 0x%1</source>
        <translation>Flash-Verifizierung fehlgeschlagen an Adresse: 0x%1</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>COM port error on %1.</source>
        <translation>COM-Port-Fehler an %1.</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>COM port error on %1: %2.</source>
        <translation>COM-Port-Fehler an %1: %2.</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>the port</source>
        <translation>dem Port</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Cable or radio disconnected while retrieving version information; reconnect and retrieve again.</source>
        <translation>Kabel oder Funkgerät beim Lesen der Versionsinformationen getrennt; neu verbinden und erneut auslesen.</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Cable or radio disconnected %1.</source>
        <translation>Kabel oder Funkgerät getrennt (%1).</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Cable or radio disconnected during %1 download.</source>
        <translation>Kabel oder Funkgerät beim %1-Download getrennt.</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Cable or radio disconnected during %1 download (%2).</source>
        <translation>Kabel oder Funkgerät beim %1-Download getrennt (%2).</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>%1 file has a record too long to send (line %2).</source>
        <translation>Die %1-Datei enthält einen Datensatz, der zum Senden zu lang ist (Zeile %2).</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>DSP download failed: cannot read page file %1 (%2).</source>
        <translation>DSP-Download fehlgeschlagen: Seitendatei %1 kann nicht gelesen werden (%2).</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>DSP download failed: page file %1 does not hold the page that was written.</source>
        <translation>DSP-Download fehlgeschlagen: Seitendatei %1 enthält nicht die geschriebene Seite.</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>DSP download failed: cannot create page file %1 (%2).</source>
        <translation>DSP-Download fehlgeschlagen: Seitendatei %1 kann nicht angelegt werden (%2).</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>DSP download failed: cannot write page file %1 (%2).</source>
        <translation>DSP-Download fehlgeschlagen: Seitendatei %1 kann nicht geschrieben werden (%2).</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>DSP download failed: a section of the DSP file lies before the start of page %1.</source>
        <translation>DSP-Download fehlgeschlagen: Ein Abschnitt der DSP-Datei liegt vor dem Anfang von Seite %1.</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>DSP download failed: a section of the DSP file would make page %1 larger than 16 MiB.</source>
        <translation>DSP-Download fehlgeschlagen: Ein Abschnitt der DSP-Datei würde Seite %1 größer als 16 MiB machen.</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>DSP download failed: cannot read the DSP file (%1).</source>
        <translation>DSP-Download fehlgeschlagen: Die DSP-Datei kann nicht gelesen werden (%1).</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>DSP download failed: the DSP file ends inside its section table.</source>
        <translation>DSP-Download fehlgeschlagen: Die DSP-Datei endet innerhalb ihrer Abschnittstabelle.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>file ends early</source>
        <translation>Datei endet vorzeitig</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>%1, pair %2</source>
        <translation>%1, Paar %2</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>%1, start</source>
        <translation>%1, Anfang</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>%1, end</source>
        <translation>%1, Ende</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>preparing the download</source>
        <translation>Vorbereitung des Downloads</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>erasing flash</source>
        <translation>Flash löschen</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>while reading the radio&apos;s versions</source>
        <translation>beim Lesen der Versionen des Funkgeräts</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>while reading the boot version</source>
        <translation>beim Lesen der Boot-Version</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>while checking the target radio</source>
        <translation>beim Prüfen des Zielfunkgeräts</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Loader</source>
        <translation>Loader</translation>
    </message>
    <message>
        <location line="+1"/>
        <location line="+5"/>
        <source>Code</source>
        <translation>Code</translation>
    </message>
    <message>
        <location line="-4"/>
        <source>Page %1 of %2</source>
        <translation>Seite %1 von %2</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>DSP image</source>
        <translation>DSP-Image</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>page %1 of %2</source>
        <translation>Seite %1 von %2</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>code</source>
        <translation>Code</translation>
    </message>
    <message>
        <location line="+1"/>
        <location line="+14"/>
        <source>DSP</source>
        <translation>DSP</translation>
    </message>
    <message>
        <location line="-12"/>
        <source>File Format Version</source>
        <translation>Dateiformat-Version</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>DSP Software Version</source>
        <translation>DSP-Softwareversion</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Controller Version</source>
        <translation>Controller-Version</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Hardware Revision</source>
        <translation>Hardware-Revision</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Radio Serial Number</source>
        <translation>Seriennummer des Funkgeräts</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Boot Load Version</source>
        <translation>Bootloader-Version</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>TPX Version</source>
        <translation>TPX-Version</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Not Applicable</source>
        <translation>Entfällt</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>not read after the update</source>
        <translation>nach dem Update nicht gelesen</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Application</source>
        <translation>Anwendung</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Boot</source>
        <translation>Boot</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Application_Boot</source>
        <translation>Anwendung und Boot</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Unknown (%1)</source>
        <translation>Unbekannt (%1)</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>pseudo-terminal</source>
        <translation>Pseudo-Terminal</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>missing (%1)</source>
        <translation>fehlt (%1)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>in use by another program</source>
        <translation>von einem anderen Programm belegt</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>no permission (%1)</source>
        <translation>keine Berechtigung (%1)</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>no permission (%1), the device belongs to group %2</source>
        <translation>keine Berechtigung (%1), das Gerät gehört der Gruppe %2</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>not a serial port (not a terminal)</source>
        <translation>keine serielle Schnittstelle (kein Terminal)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>%1: no device for this port</source>
        <translation>%1: kein Gerät für diesen Port</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>The setting %1 is empty.</source>
        <translation>Die Einstellung %1 ist leer.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>The setting %1 is not an absolute device path.</source>
        <translation>Die Einstellung %1 ist kein absoluter Gerätepfad.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>The setting %1 holds a control character.</source>
        <translation>Die Einstellung %1 enthält ein Steuerzeichen.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>the attributes record cannot be read</source>
        <translation>der Attributdatensatz kann nicht gelesen werden</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>the set carries no identity (FIRMWAREIDENTITY_)</source>
        <translation>der Satz führt keine Identität mit (FIRMWAREIDENTITY_)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>the identity&apos;s %1</source>
        <translation>Identität: %1</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>the %1 lacks %2 of its %3 parts, so the set cannot be checked</source>
        <translation>dem Image %1 fehlen %2 seiner %3 Teile, daher lässt sich der Satz nicht prüfen</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>the identity gives no digest of the %1</source>
        <translation>die Identität nennt keine Prüfsumme des Images %1</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>the %1&apos;s SHA-256 is %2…, the identity says %3…</source>
        <translation>die SHA-256 des Images %1 ist %2…, die Identität sagt %3…</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>the identity names a %1 the set does not hold</source>
        <translation>die Identität nennt ein Image %1, das der Satz nicht enthält</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>the identity gives no digest of the whole set</source>
        <translation>die Identität nennt keine Prüfsumme des ganzen Satzes</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>the set&apos;s SHA-256 is %1…, the identity says %2…</source>
        <translation>die SHA-256 des Satzes ist %1…, die Identität sagt %2…</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>the set&apos;s SHA-256 is %1…, the identity says %2… (the attributes record differs)</source>
        <translation>die SHA-256 des Satzes ist %1…, die Identität sagt %2… (der Attributdatensatz weicht ab)</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>the set cannot be read: %1</source>
        <translation>der Satz kann nicht gelesen werden: %1</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>%1; %2</source>
        <translation>%1; %2</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>SHA-256 %1</source>
        <translation>SHA-256 %1</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>unidentified set</source>
        <translation>nicht identifizierter Satz</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>it is a folder, not a settings file</source>
        <translation>sie ist ein Ordner, keine Einstellungsdatei</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>it is not a regular file</source>
        <translation>sie ist keine reguläre Datei</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>it cannot be read (%1)</source>
        <translation>sie kann nicht gelesen werden (%1)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>it cannot be read</source>
        <translation>sie kann nicht gelesen werden</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>it is larger than %1 bytes</source>
        <translation>sie ist größer als %1 Bytes</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>it is not in the settings format</source>
        <translation>sie ist nicht im Einstellungsformat</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>it is not UTF-8 text</source>
        <translation>sie ist kein UTF-8-Text</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>line %1 holds a control character</source>
        <translation>Zeile %1 enthält ein Steuerzeichen</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>line %1 opens a quote that is not closed on that line</source>
        <translation>Zeile %1 öffnet ein Anführungszeichen, das in dieser Zeile nicht geschlossen wird</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>line %1 opens a section name without closing it with ]</source>
        <translation>Zeile %1 beginnt einen Abschnittsnamen, ohne ihn mit ] zu schließen</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>line %1 has text after its section name</source>
        <translation>Zeile %1 hat Text nach ihrem Abschnittsnamen</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>line %1 is neither a section, a setting (name=value) nor a comment</source>
        <translation>Zeile %1 ist weder ein Abschnitt noch eine Einstellung (Name=Wert) noch ein Kommentar</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>line %1 has a value without a setting name</source>
        <translation>Zeile %1 hat einen Wert ohne Namen der Einstellung</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>it may be changed by other users; its passwords are not used</source>
        <translation>andere Benutzer können sie ändern; ihre Passwörter werden nicht verwendet</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>its folder may be changed by other users; its passwords are not used</source>
        <translation>andere Benutzer können ihren Ordner ändern; ihre Passwörter werden nicht verwendet</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>%1 is not a folder</source>
        <translation>%1 ist kein Ordner</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>it is read-only for this user</source>
        <translation>sie ist für diesen Benutzer schreibgeschützt</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>it cannot be written</source>
        <translation>sie kann nicht geschrieben werden</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>the new value did not reach it</source>
        <translation>der neue Wert ist nicht in ihr angekommen</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>%1 in %2 is not used: %3 sets it for every user.</source>
        <translation>%1 in %2 wird nicht verwendet: %3 legt es für alle Benutzer fest.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>standard input</source>
        <translation>Standardeingabe</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>%1: cannot be read (%2)</source>
        <translation>%1: kann nicht gelesen werden (%2)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>%1: not a regular file (%2)</source>
        <translation>%1: keine reguläre Datei (%2)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>a folder</source>
        <translation>ein Ordner</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>a FIFO</source>
        <translation>ein FIFO</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>a device</source>
        <translation>ein Gerät</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>a socket</source>
        <translation>ein Socket</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>not a file</source>
        <translation>keine Datei</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>The password is longer than %1 bytes</source>
        <translation>Das Passwort ist länger als %1 Bytes</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>The password holds a NUL byte</source>
        <translation>Das Passwort enthält ein NUL-Byte</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Application password: </source>
        <translation>Anwendungspasswort: </translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Boot password: </source>
        <translation>Boot-Passwort: </translation>
    </message>
    <message>
        <location line="+1"/>
        <source>%1.</source>
        <translation>%1.</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>%1 left</source>
        <translation>noch %1</translation>
    </message>
    <message>
        <source>No update of the radio %1 is recorded in this station&apos;s update history</source>
        <translation>Für das Funkgerät %1 ist im Update-Verlauf dieses Arbeitsplatzes kein Update verzeichnet</translation>
    </message>
    <message>
        <source>The report cannot be written to %1: %2</source>
        <translation>Der Bericht kann nicht nach %1 geschrieben werden: %2</translation>
    </message>
    <message>
        <source>the PDF could not be drawn</source>
        <translation>das PDF konnte nicht erstellt werden</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Qt&apos;s SQLite driver (QSQLITE) is not installed</source>
        <translation>Qts SQLite-Treiber (QSQLITE) ist nicht installiert</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>%1: the folder cannot be made</source>
        <translation>%1: Der Ordner kann nicht angelegt werden</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>%1: written by a later Brantwick (history schema %2)</source>
        <translation>%1: von einem neueren Brantwick geschrieben (Verlaufsschema %2)</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>[History] Database cannot be used: %1. The depot&apos;s history is not used; records stay in this station&apos;s history.</source>
        <translation>[History] Database kann nicht verwendet werden: %1. Der Verlauf des Depots wird nicht verwendet; die Einträge bleiben im Verlauf dieses Arbeitsplatzes.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>it is not a postgresql:// URI</source>
        <translation>es ist keine postgresql://-URI</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>it holds a password, which belongs in ~/.pgpass (or the file PGPASSFILE names) or in a service file</source>
        <translation>es enthält ein Passwort, das in ~/.pgpass (oder die Datei, die PGPASSFILE nennt) oder in eine Service-Datei gehört</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>its option %1 cannot be passed on</source>
        <translation>seine Option %1 kann nicht weitergegeben werden</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Qt&apos;s PostgreSQL driver (QPSQL, package libqt6sql6-psql) is not installed</source>
        <translation>Qts PostgreSQL-Treiber (QPSQL, Paket libqt6sql6-psql) ist nicht installiert</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>its table updates is of a later Brantwick (schema %1)</source>
        <translation>seine Tabelle updates stammt von einem neueren Brantwick (Schema %1)</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>The depot&apos;s history database cannot take records: %1
They wait in %2 and go there later.</source>
        <translation>Die Verlaufsdatenbank des Depots kann keine Einträge aufnehmen: %1
Sie warten in %2 und werden später übertragen.</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>The update history cannot be read: %1</source>
        <translation>Der Update-Verlauf kann nicht gelesen werden: %1</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>%1 is in use by another program: records wait and are written once it is free</source>
        <translation>%1 wird von einem anderen Programm benutzt: Die Einträge warten und werden geschrieben, sobald die Datei frei ist</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>%1: the disk is full: records wait and are written once there is room</source>
        <translation>%1: Der Datenträger ist voll: Die Einträge warten und werden geschrieben, sobald wieder Platz ist</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>%1 is not a regular file: the update history is not kept there</source>
        <translation>%1 ist keine gewöhnliche Datei: Der Update-Verlauf wird dort nicht geführt</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>%1 is read-only: records are not kept in it</source>
        <translation>%1 ist schreibgeschützt: Es werden keine Einträge darin geführt</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>it did not answer in time</source>
        <translation>sie hat nicht rechtzeitig geantwortet</translation>
    </message>
    <message>
        <source>it has no Brantwick schema yet: its owner makes it with brantwick-cli depot init --database URI</source>
        <translation>sie hat noch kein Brantwick-Schema: ihr Eigentümer legt es mit brantwick-cli depot init --database URI an</translation>
    </message>
    <message>
        <source>its schema is version %1, older than this program&apos;s %2: its owner brings it up to date with brantwick-cli depot init --database URI</source>
        <translation>ihr Schema hat Version %1, älter als Version %2 dieses Programms: ihr Eigentümer bringt es mit brantwick-cli depot init --database URI auf den neuesten Stand</translation>
    </message>
    <message>
        <source>The depot&apos;s history cannot be read: %1</source>
        <translation>Die Historie des Depots kann nicht gelesen werden: %1</translation>
    </message>
    <message>
        <source>The depot holds schema version %1. Grant %2 to each station&apos;s login and %3 to each reader&apos;s.</source>
        <translation>Das Depot hat Schema-Version %1. Gewähren Sie %2 jedem Login eines Arbeitsplatzes und %3 jedem lesenden Login.</translation>
    </message>
    <message>
        <source>The depot&apos;s schema could not be made: %1</source>
        <translation>Das Schema des Depots konnte nicht angelegt werden: %1</translation>
    </message>
    <message>
        <source>No depot is configured: [History] Database in the settings names one.</source>
        <translation>Kein Depot eingerichtet: [History] Database in den Einstellungen nennt eines.</translation>
    </message>
    <message>
        <source>%1, line %2: %3 means nothing under [%4] and is not read.</source>
        <translation>%1, Zeile %2: %3 bedeutet unter [%4] nichts und wird nicht gelesen.</translation>
    </message>
    <message>
        <source>%1, line %2: %3 means nothing under [%4] and is not read; it belongs under [%5].</source>
        <translation>%1, Zeile %2: %3 bedeutet unter [%4] nichts und wird nicht gelesen; es gehört unter [%5].</translation>
    </message>
<message>
        <source>the device does not exist (%1)</source>
        <translation>das Gerät gibt es nicht (%1)</translation>
    </message>
    <message>
        <source>Plug the adapter in, or choose the port it is on.</source>
        <translation>Stecken Sie den Adapter ein oder wählen Sie den Anschluss, an dem er steckt.</translation>
    </message>
    <message>
        <source>the device is not a serial port (not a terminal)</source>
        <translation>das Gerät ist keine serielle Schnittstelle (kein Terminal)</translation>
    </message>
    <message>
        <source>Choose the device of the serial adapter.</source>
        <translation>Wählen Sie das Gerät des seriellen Adapters.</translation>
    </message>
    <message>
        <source>this user may not open the device (%1); it belongs to group %2</source>
        <translation>dieser Benutzer darf das Gerät nicht öffnen (%1); es gehört der Gruppe %2</translation>
    </message>
    <message>
        <source>Join the group %1: sudo adduser $USER %1, then log out and in again.</source>
        <translation>Treten Sie der Gruppe %1 bei: sudo adduser $USER %1, dann ab- und wieder anmelden.</translation>
    </message>
    <message>
        <source>the device does not open (%1)</source>
        <translation>das Gerät lässt sich nicht öffnen (%1)</translation>
    </message>
    <message>
        <source>%1 (pid %2) holds the port</source>
        <translation>%1 (PID %2) hält den Anschluss</translation>
    </message>
    <message>
        <source>Close %1, or end it: kill %2</source>
        <translation>Schließen Sie %1 oder beenden Sie es: kill %2</translation>
    </message>
    <message>
        <source>ModemManager probes this adapter (%1) and sends it bytes</source>
        <translation>ModemManager prüft diesen Adapter (%1) und sendet ihm Bytes</translation>
    </message>
    <message>
        <source>Make it leave the adapter alone with this line in /etc/udev/rules.d/99-brantwick.rules, then plug the adapter in again: %1</source>
        <translation>Lassen Sie ihn den Adapter in Ruhe lassen, mit dieser Zeile in /etc/udev/rules.d/99-brantwick.rules, dann den Adapter neu einstecken: %1</translation>
    </message>
    <message>
        <source>brltty claims this adapter (%1) as a braille display</source>
        <translation>brltty beansprucht diesen Adapter (%1) als Braillezeile</translation>
    </message>
    <message>
        <source>Remove it: sudo apt remove brltty; or mask its rule: sudo ln -s /dev/null /etc/udev/rules.d/%1</source>
        <translation>Entfernen Sie es: sudo apt remove brltty; oder maskieren Sie seine Regel: sudo ln -s /dev/null /etc/udev/rules.d/%1</translation>
    </message>
    <message>
        <source>USB autosuspend is on for this adapter (power/control: auto)</source>
        <translation>USB-Autosuspend ist für diesen Adapter an (power/control: auto)</translation>
    </message>
    <message>
        <source>Keep it powered with this line in /etc/udev/rules.d/99-brantwick.rules: %1</source>
        <translation>Halten Sie ihn mit dieser Zeile in /etc/udev/rules.d/99-brantwick.rules eingeschaltet: %1</translation>
    </message>
    <message>
        <source>the adapter&apos;s latency timer is %1 ms</source>
        <translation>der Latenz-Timer des Adapters steht auf %1 ms</translation>
    </message>
    <message>
        <source>This program asks for low latency (1 ms) when it opens the port; if the timer stays at %1 ms, set it with this line in /etc/udev/rules.d/99-brantwick.rules: %2</source>
        <translation>Dieses Programm fordert beim Öffnen des Anschlusses niedrige Latenz (1 ms) an; bleibt der Timer auf %1 ms, setzen Sie ihn mit dieser Zeile in /etc/udev/rules.d/99-brantwick.rules: %2</translation>
    </message>
    <message>
        <source>not a USB adapter: the USB checks do not apply</source>
        <translation>kein USB-Adapter: die USB-Prüfungen entfallen</translation>
    </message>
    <message>
        <source>Port check: %1.</source>
        <translation>Anschlussprüfung: %1.</translation>
    </message>
    <message>
        <source>Port check: %1. Fix: %2</source>
        <translation>Anschlussprüfung: %1. Abhilfe: %2</translation>
    </message>
    <message>
        <source>The program updating this radio ended without a result (%1).</source>
        <translation>Das Programm, das dieses Funkgerät aktualisiert, endete ohne Ergebnis (%1).</translation>
    </message>
    <message>
        <source>exit code %1</source>
        <translation>Exit-Code %1</translation>
    </message>
    <message>
        <source>it was killed or crashed</source>
        <translation>es wurde beendet oder ist abgestürzt</translation>
    </message>
    <message>
        <source>it could not be started: %1</source>
        <translation>es ließ sich nicht starten: %1</translation>
    </message>
    <message>
        <source>%1 speaks protocol %2, this program %3.</source>
        <translation>%1 spricht Protokoll %2, dieses Programm %3.</translation>
    </message>
    <message>
        <source>The program updating this radio reported &quot;%1&quot;, but how it ended does not agree (%2): its result cannot be trusted.</source>
        <translation>Das Programm, das dieses Funkgerät aktualisiert, meldete „%1“, aber wie es endete, passt nicht dazu (%2): Seinem Ergebnis ist nicht zu trauen.</translation>
    </message>
    <message>
        <source>The program updating this radio did not stop within %1 seconds and was killed: the update did not end cleanly.</source>
        <translation>Das Programm, das dieses Funkgerät aktualisiert, hielt nicht binnen %1 Sekunden an und wurde beendet: Die Aktualisierung endete nicht sauber.</translation>
    </message>
    <message>
        <source>The program updating this radio did not stop within %1 seconds and was killed after the radio&apos;s flash was erased: the radio may be half-written; update it again before it is used.</source>
        <translation>Das Programm, das dieses Funkgerät aktualisiert, hielt nicht binnen %1 Sekunden an und wurde beendet, nachdem der Flash-Speicher des Funkgeräts gelöscht war: Das Funkgerät ist womöglich nur halb beschrieben; aktualisieren Sie es erneut, bevor es benutzt wird.</translation>
    </message>
    <message>
        <source>%1: %2 of its last %3 updates failed; check its cable.</source>
        <translation>%1: %2 seiner letzten %3 Updates sind fehlgeschlagen; Kabel prüfen.</translation>
    </message>
    <message>
        <source>%1: %2 of its last %3 updates needed resends; check its cable.</source>
        <translation>%1: %2 seiner letzten %3 Updates brauchten Wiederholungen; Kabel prüfen.</translation>
    </message>
    <message>
        <source>Waiting for the radio to answer… %1 s</source>
        <translation>Warte auf die Antwort des Funkgeräts… %1 s</translation>
    </message>
    <message>
        <source>%1 The radio&apos;s firmware was not changed.</source>
        <translation>%1 Die Firmware des Funkgeräts wurde nicht verändert.</translation>
    </message>
    <message>
        <source>%1 The radio may be left without working firmware: update it again before it is used.</source>
        <translation>%1 Das Funkgerät hat möglicherweise keine funktionsfähige Firmware mehr: Aktualisieren Sie es erneut, bevor es benutzt wird.</translation>
    </message>
    <message>
        <source>This radio&apos;s last update, at %1 on %2, did not finish: update it again.</source>
        <translation>Das letzte Update dieses Funkgeräts, an %1 am %2, wurde nicht abgeschlossen: Aktualisieren Sie es erneut.</translation>
    </message>
    </context>
<context>
    <name>RadiosTable</name>
<message>
        <source>Serial number</source>
        <translation>Seriennummer</translation>
    </message>
    <message>
        <source>Firmware</source>
        <translation>Firmware</translation>
    </message>
    <message>
        <source>Updated</source>
        <translation>Aktualisiert</translation>
    </message>
    <message>
        <source>By</source>
        <translation>Von</translation>
    </message>
    <message>
        <source>Last read</source>
        <translation>Zuletzt gelesen</translation>
    </message>
    <message>
        <source>Needs update</source>
        <translation>Braucht Update</translation>
    </message>
    <message>
        <source>yes</source>
        <translation>ja</translation>
    </message>
    </context>
<context>
    <name>TBenchPortList</name>
    <message>
        <location filename="../window/BenchPortList.cpp" line="+22"/>
        <source>Ports</source>
        <translation>Ports</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Ports of the bench</source>
        <translation>Ports der Werkbank</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Port</source>
        <translation>Port</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Device</source>
        <translation>Gerät</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Cable</source>
        <translation>Kabel</translation>
    </message>
</context>
<context>
    <name>TBenchRow</name>
    <message>
        <location filename="../window/BenchRow.cpp" line="+60"/>
        <source>Stop</source>
        <translation>Stopp</translation>
    </message>
    <message>
        <location line="+34"/>
        <location line="+106"/>
        <source>Controller %1</source>
        <translation>Controller %1</translation>
    </message>
    <message>
        <location line="-106"/>
        <location line="+114"/>
        <source>%1 → %2</source>
        <translation>%1 → %2</translation>
    </message>
    <message>
        <location line="-113"/>
        <location line="+78"/>
        <source>%1 s left</source>
        <translation>noch %1 s</translation>
    </message>
    <message>
        <location line="-68"/>
        <source>Port</source>
        <translation>Port</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Serial Number</source>
        <translation>Seriennummer</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Versions</source>
        <translation>Versionen</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Step</source>
        <translation>Schritt</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Progress</source>
        <translation>Fortschritt</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Erase</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Outcome</source>
        <translation>Ergebnis</translation>
    </message>
    <message>
        <location line="+24"/>
        <source>Stop %1</source>
        <translation>%1 stoppen</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Progress of %1</source>
        <translation>Fortschritt von %1</translation>
    </message>
    <message>
        <location line="+70"/>
        <source>DSP %1</source>
        <translation>DSP %1</translation>
    </message>
    <message>
        <location line="+23"/>
        <source>Versions read.</source>
        <translation>Versionen ausgelesen.</translation>
    </message>
<message>
        <source>State</source>
        <translation>Zustand</translation>
    </message>
    <message>
        <source>Updating</source>
        <translation>Wird aktualisiert</translation>
    </message>
    <message>
        <source>Done — safe to unplug</source>
        <translation>Fertig — kann abgesteckt werden</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>Fehlgeschlagen</translation>
    </message>
    <message>
        <source>Stopped</source>
        <translation>Gestoppt</translation>
    </message>
    <message>
        <source>Needs attention</source>
        <translation>Braucht Aufmerksamkeit</translation>
    </message>
    <message>
        <source>Ended during: %1</source>
        <translation>Beendet während: %1</translation>
    </message>
    <message>
        <source>Another radio on the bench reports this serial number.</source>
        <translation>Ein anderes Funkgerät auf der Werkbank meldet dieselbe Seriennummer.</translation>
    </message>
    </context>
<context>
    <name>TBenchWindow</name>
    <message>
        <location filename="../window/BenchWindow.cpp" line="+37"/>
        <source>Brantwick Bench — %1</source>
        <translation>Brantwick-Werkbank — %1</translation>
    </message>
    <message>
        <location line="+21"/>
        <source>&amp;Start</source>
        <translation>&amp;Start</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Asks for the password once and updates every radio</source>
        <translation>Fragt einmal nach dem Passwort und aktualisiert jedes Funkgerät</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Stop &amp;All</source>
        <translation>&amp;Alle stoppen</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>&amp;Read Versions</source>
        <translation>&amp;Versionen auslesen</translation>
    </message>
    <message>
        <location line="+21"/>
        <source>Tick the ports of the radios on the bench.</source>
        <translation>Die Ports der Funkgeräte auf der Werkbank ankreuzen.</translation>
    </message>
    <message>
        <location line="+201"/>
        <source>Radios are being updated. Stop every update and close?</source>
        <translation>Funkgeräte werden aktualisiert. Jedes Update abbrechen und schließen?</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Bench</source>
        <translation>Werkbank</translation>
    </message>
    <message>
        <source>done — unplug</source>
        <translation>fertig — abstecken</translation>
    </message>
    <message>
        <source>waiting for the next radio</source>
        <translation>wartet auf das nächste Funkgerät</translation>
    </message>
<message>
        <source>%1 done</source>
        <translation>%1 fertig</translation>
    </message>
    <message>
        <source>%1 failed</source>
        <translation>%1 fehlgeschlagen</translation>
    </message>
    <message>
        <source>%1 stopped</source>
        <translation>%1 gestoppt</translation>
    </message>
    <message>
        <source>%1 needing attention</source>
        <translation>%1 zu prüfen</translation>
    </message>
    <message>
        <source>%1 updating</source>
        <translation>%1 in Arbeit</translation>
    </message>
    <message>
        <source>%1 report the serial number %2.</source>
        <translation>%1 melden die Seriennummer %2.</translation>
    </message>
    <message>
        <source>%1
One of them may be the wrong radio, or a radio&apos;s serial number was set wrongly. Update them anyway?</source>
        <translation>%1
Eines davon ist vielleicht das falsche Funkgerät, oder die Seriennummer eines Funkgeräts wurde falsch gesetzt. Trotzdem aktualisieren?</translation>
    </message>
</context>
<context>
    <name>THistoryDialog</name>
    <message>
        <location filename="../window/HistoryDialog.cpp" line="+46"/>
        <source>Update History</source>
        <translation>Update-Verlauf</translation>
    </message>
    <message>
        <location line="+107"/>
        <source>&amp;Serial number:</source>
        <translation>&amp;Seriennummer:</translation>
    </message>
    <message>
        <location line="-4"/>
        <source>all radios</source>
        <translation>alle Funkgeräte</translation>
    </message>
    <message>
        <location line="-95"/>
        <source>Update history</source>
        <translation>Update-Verlauf</translation>
    </message>
    <message>
        <location filename="../window/HistoryTableModel.cpp" line="+18"/>
        <source>Started</source>
        <translation>Beginn</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Kind</source>
        <translation>Art</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Serial number</source>
        <translation>Seriennummer</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Outcome</source>
        <translation>Ergebnis</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Port</source>
        <translation>Port</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Firmware</source>
        <translation>Firmware</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Seconds</source>
        <translation>Sekunden</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Operator</source>
        <translation>Bediener</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Station</source>
        <translation>Arbeitsplatz</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Text</source>
        <translation>Text</translation>
    </message>
    <message>
        <location filename="../window/HistoryDialog.cpp" line="+28"/>
        <source>&amp;Export CSV...</source>
        <translation>Als CSV &amp;exportieren...</translation>
    </message>
    <message numerus="yes">
        <location line="+141"/>
        <source>%n record(s)</source>
        <translation>
            <numerusform>%n Eintrag</numerusform>
            <numerusform>%n Einträge</numerusform>
        </translation>
    </message>
    <message>
        <location line="-56"/>
        <location filename="../window/HistoryTableModel.cpp" line="+1"/>
        <source>readout</source>
        <translation>Auslesen</translation>
    </message>
    <message>
        <location line="-25"/>
        <source>S&amp;ource:</source>
        <translation>&amp;Quelle:</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>A whole serial number or a part of one, with or without dashes, in either case</source>
        <translation>Eine ganze Seriennummer oder ein Teil davon, mit oder ohne Bindestriche, in Groß- oder Kleinbuchstaben</translation>
    </message>
    <message>
        <location line="+6"/>
        <location line="+8"/>
        <source>any</source>
        <translation>alle</translation>
    </message>
    <message>
        <location line="-4"/>
        <source>Out&amp;come:</source>
        <translation>Er&amp;gebnis:</translation>
    </message>
    <message>
        <location line="+5"/>
        <location filename="../window/HistoryTableModel.cpp" line="+1"/>
        <source>update</source>
        <translation>Update</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>&amp;Kind:</source>
        <translation>&amp;Art:</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Si&amp;nce:</source>
        <translation>Sei&amp;t:</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>Since</source>
        <translation>Seit</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Records from this day&apos;s midnight on</source>
        <translation>Einträge ab Mitternacht dieses Tages</translation>
    </message>
    <message>
        <location line="+67"/>
        <source>Exporting to %1…</source>
        <translation>Export nach %1 …</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>%1 cannot be written: %2</source>
        <translation>%1 kann nicht geschrieben werden: %2</translation>
    </message>
    <message>
        <location line="-176"/>
        <source>C&amp;ustomer report...</source>
        <translation>K&amp;undenbericht...</translation>
    </message>
    <message>
        <location line="+182"/>
        <source>Wrote 1 record to %1.</source>
        <translation>1 Eintrag nach %1 geschrieben.</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Wrote %1 records to %2.</source>
        <translation>%1 Einträge nach %2 geschrieben.</translation>
    </message>
</context>
<context>
    <name>THistoryReportAction</name>
    <message>
        <source>Customer Report</source>
        <translation>Kundenbericht</translation>
    </message>
    <message>
        <source>PDF files (*.pdf)</source>
        <translation>PDF-Dateien (*.pdf)</translation>
    </message>
    <message>
        <source>Select a record of the radio whose report you want.</source>
        <translation>Zuerst einen Eintrag des Funkgeräts auswählen, für das der Bericht gedacht ist.</translation>
    </message>
    <message>
        <source>report-%1.pdf</source>
        <translation>bericht-%1.pdf</translation>
    </message>
    <message>
        <source>Wrote the report on the latest update of %1 to %2.</source>
        <translation>Der Bericht über das letzte Update von %1 wurde nach %2 geschrieben.</translation>
    </message>
</context>
<context>
    <name>THistorySourceBox</name>
    <message>
        <location filename="../window/HistorySourceBox.cpp" line="+11"/>
        <source>This station</source>
        <translation>Dieser Arbeitsplatz</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Depot</source>
        <translation>Depot</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>This station: the records kept on this computer.
Depot: every station&apos;s records, in the database [History] Database names.</source>
        <translation>Dieser Arbeitsplatz: die Einträge auf diesem Computer.
Depot: die Einträge aller Arbeitsplätze, in der Datenbank, die [History] Database nennt.</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>History source</source>
        <translation>Quelle des Verlaufs</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>Reading the depot…</source>
        <translation>Das Depot wird gelesen …</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Reading this station&apos;s history…</source>
        <translation>Der Verlauf dieses Arbeitsplatzes wird gelesen …</translation>
    </message>
</context>
<context>
    <name>TMainWindow</name>
    <message>
        <location filename="../window/MainWindow.cpp" line="+81"/>
        <source>Brantwick — %1</source>
        <translation>Brantwick — %1</translation>
    </message>
    <message>
        <location line="+41"/>
        <source>Name:</source>
        <translation>Name:</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Toggle Version Info</source>
        <translation>Versionsinfo ein-/ausblenden</translation>
    </message>
    <message>
        <location line="+5"/>
        <location line="+18"/>
        <source>Show or hide version information</source>
        <translation>Versionsinformationen ein- oder ausblenden</translation>
    </message>
    <message>
        <location line="-7"/>
        <source>Retrieve version information</source>
        <translation>Versionsinformationen auslesen</translation>
    </message>
    <message>
        <location line="+53"/>
        <source>Name: %1</source>
        <translation>Name: %1</translation>
    </message>
    <message>
        <location line="+156"/>
        <source>Brantwick
Version %1
Firmware set: %2</source>
        <translation>Brantwick
Version %1
Firmware-Satz: %2</translation>
    </message>
    <message>
        <location line="+6"/>
        <source> (SHA-256 %1)</source>
        <translation> (SHA-256 %1)</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>About</source>
        <translation>Über</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>No program here opens the update log. It is kept in:
%1</source>
        <translation>Kein Programm auf diesem Rechner öffnet das Update-Protokoll. Es liegt in:
%1</translation>
    </message>
    <message>
        <location line="+1"/>
        <location line="+28"/>
        <source>Update Log</source>
        <translation>Update-Protokoll</translation>
    </message>
    <message>
        <location line="-21"/>
        <source>Export Update History</source>
        <translation>Update-Verlauf exportieren</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>CSV files (*.csv)</source>
        <translation>CSV-Dateien (*.csv)</translation>
    </message>
    <message>
        <location line="+16"/>
        <source>The update log cannot be written:
%1</source>
        <translation>Das Update-Protokoll kann nicht geschrieben werden:
%1</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>The update history: %1</source>
        <translation>Der Update-Verlauf: %1</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Update History</source>
        <translation>Update-Verlauf</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>%1

Updates and readouts go on without it.</source>
        <translation>%1

Updates und Auslesen laufen trotzdem weiter.</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>The wire trace cannot be written:
%1

Updates and readouts go on without it.</source>
        <translation>Der Leitungsmitschnitt kann nicht geschrieben werden:
%1

Updates und Auslesen laufen ohne ihn weiter.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Wire Trace</source>
        <translation>Leitungsmitschnitt</translation>
    </message>
    <message>
        <source>Idle</source>
        <translation>Bereit</translation>
    </message>
    <message>
        <source>The update on COM %1 has ended</source>
        <translation>Das Update an COM %1 ist beendet</translation>
    </message>
</context>
<context>
    <name>TPasswordDialog</name>
    <message>
        <location filename="../window/PasswordDialog.cpp" line="+18"/>
        <source>Radio Code Update - Factory Intended Feature</source>
        <translation>Funkgeräte-Code-Update – nur für den Werkseinsatz</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Please enter your password:</source>
        <translation>Bitte Passwort eingeben:</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Factory password</source>
        <translation>Werkspasswort</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>TPortPicker</name>
    <message>
        <location filename="../window/PortPicker.cpp" line="+36"/>
        <source>COM:</source>
        <translation>COM:</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>COM port</source>
        <translation>COM-Port</translation>
    </message>
    <message>
        <location line="+105"/>
        <source>%1, serial %2</source>
        <translation>%1, Seriennummer %2</translation>
    </message>
<message>
        <source>%1, in %2</source>
        <translation>%1, in %2</translation>
    </message>
    </context>
<context>
    <name>TRadiosDialog</name>
    <message>
        <location filename="../window/RadiosDialog.cpp" line="+30"/>
        <location line="+34"/>
        <source>Radios</source>
        <translation>Funkgeräte</translation>
    </message>
    <message>
        <location line="-28"/>
        <source>S&amp;ource:</source>
        <translation>&amp;Quelle:</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>all radios</source>
        <translation>alle Funkgeräte</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>A whole serial number or a part of one, with or without dashes, in either case</source>
        <translation>Eine ganze Seriennummer oder ein Teil davon, mit oder ohne Bindestriche, in Groß- oder Kleinbuchstaben</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>&amp;Serial number:</source>
        <translation>&amp;Seriennummer:</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>&amp;Needs update only</source>
        <translation>&amp;Nur Funkgeräte, die ein Update brauchen</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Only radios whose last update began its download and did not finish</source>
        <translation>Nur Funkgeräte, deren letztes Update den Download begonnen und nicht beendet hat</translation>
    </message>
    <message numerus="yes">
        <location line="+76"/>
        <source>%n radio(s)</source>
        <translation>
            <numerusform>%n Funkgerät</numerusform>
            <numerusform>%n Funkgeräte</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <location line="+2"/>
        <source>, %n needing an update</source>
        <translation>
            <numerusform>, %n braucht ein Update</numerusform>
            <numerusform>, %n brauchen ein Update</numerusform>
        </translation>
    </message>
    <message>
        <location line="+16"/>
        <source>%1 %2 so far</source>
        <translation>%1 bisher %2</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>%1 (%2 shown)</source>
        <translation>%1 (%2 angezeigt)</translation>
    </message>
    <message>
        <location filename="../window/RadiosTableModel.cpp" line="+19"/>
        <source>Serial number</source>
        <translation>Seriennummer</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Needs update</source>
        <translation>Update nötig</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Firmware</source>
        <translation>Firmware</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Set SHA-256</source>
        <translation>SHA-256 des Satzes</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Versions after</source>
        <translation>Versionen danach</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Updated</source>
        <translation>Aktualisiert</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Station</source>
        <translation>Arbeitsplatz</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Technician</source>
        <translation>Techniker</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Last read</source>
        <translation>Zuletzt gelesen</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Read at</source>
        <translation>Gelesen an</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>controller %1</source>
        <translation>Controller %1</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>DSP %1</source>
        <translation>DSP %1</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>boot %1</source>
        <translation>Boot %1</translation>
    </message>
    <message>
        <location line="+85"/>
        <source>yes: %1 at %2, %3</source>
        <translation>ja: %1 an %2, %3</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>The update of %1 at %2 by %3 did not finish: %4
%5</source>
        <translation>Das Update vom %1 an %2 durch %3 wurde nicht beendet: %4
%5</translation>
    </message>
    <message>
        <location line="+72"/>
        <source>%1
Set SHA-256 %2</source>
        <translation>%1
SHA-256 des Satzes %2</translation>
    </message>
</context>
<context>
    <name>TTargetPanel</name>
    <message>
        <location filename="../window/TargetPanel.cpp" line="+19"/>
        <source>Intended Target Radio</source>
        <translation>Vorgesehenes Zielfunkgerät</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Series:</source>
        <translation>Serie:</translation>
    </message>
    <message>
        <location line="+2"/>
        <location line="+34"/>
        <source>Upgrade Type:</source>
        <translation>Update-Art:</translation>
    </message>
    <message>
        <location line="-32"/>
        <source>Platform:</source>
        <translation>Plattform:</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Branch:</source>
        <translation>Zweig:</translation>
    </message>
    <message>
        <location line="+32"/>
        <location line="+5"/>
        <source>Application</source>
        <translation>Anwendung</translation>
    </message>
    <message>
        <location line="-2"/>
        <location line="+3"/>
        <source>Boot</source>
        <translation>Boot</translation>
    </message>
</context>
<context>
    <name>TTransferPanel</name>
    <message>
        <location filename="../window/TransferPanel.cpp" line="+15"/>
        <source>Transfer</source>
        <translation>Übertragung</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Status:</source>
        <translation>Status:</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Idle</source>
        <translation>Bereit</translation>
    </message>
    <message>
        <location line="+7"/>
        <location line="+43"/>
        <source>&amp;Start</source>
        <translation>&amp;Start</translation>
    </message>
    <message>
        <location line="-28"/>
        <source>Starts the code update, or stops it while it runs</source>
        <translation>Startet das Code-Update oder bricht es ab, solange es läuft</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Progress</source>
        <translation>Fortschritt</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <location line="+26"/>
        <source>&amp;Stop</source>
        <translation>&amp;Stopp</translation>
    </message>
<message>
        <source>Erasing flash: %1 s left</source>
        <translation>Flash wird gelöscht: noch %1 s</translation>
    </message>
    <message>
        <source>%1 left</source>
        <translation>noch %1</translation>
    </message>
    </context>
<context>
    <name>TVersionPanel</name>
    <message>
        <location filename="../window/VersionPanel.cpp" line="+12"/>
        <source>Target Radio Version Information</source>
        <translation>Versionsinformationen des Zielfunkgeräts</translation>
    </message>
    <message>
        <location line="+10"/>
        <location filename="../window/VersionReadout.cpp" line="+13"/>
        <source>&lt;Blank&gt;</source>
        <translation>&lt;leer&gt;</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>File Format Version:</source>
        <translation>Dateiformat-Version:</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>DSP Software Version:</source>
        <translation>DSP-Softwareversion:</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>HC08 Software Version:</source>
        <translation>HC08-Softwareversion:</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Hardware Revision:</source>
        <translation>Hardware-Revision:</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Radio Serial Number:</source>
        <translation>Seriennummer des Funkgeräts:</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Boot Load Version:</source>
        <translation>Bootloader-Version:</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>TPX Version:</source>
        <translation>TPX-Version:</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>&amp;Retrieve</source>
        <translation>&amp;Auslesen</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Retrieve</source>
        <translation>Auslesen</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Reads the version information from the radio (Ctrl+R)</source>
        <translation>Liest die Versionsinformationen aus dem Funkgerät (Strg+R)</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Controller Version:</source>
        <translation>Controller-Version:</translation>
    </message>
</context>
<context>
    <name>VersionReadout</name>
    <message>
        <location filename="../window/VersionReadout.cpp" line="+22"/>
        <source>Read on %1 at %2%3.</source>
        <translation>Gelesen an %1 um %2%3.</translation>
    </message>
    <message>
        <location line="+18"/>
        <source>, after the update</source>
        <translation>, nach dem Update</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>, before the update</source>
        <translation>, vor dem Update</translation>
    </message>
</context>
<context>
    <name>brantwick</name>
    <message>
        <location filename="../window/main.cpp" line="+21"/>
        <source>Reloads the firmware of a two-way portable radio over a serial cable, with
the firmware set built into this program, and reads the radio&apos;s versions.

Settings: ~/.config/Brantwick/brantwick.ini, over /etc/xdg/Brantwick/brantwick.ini.
The user needs access to the cable&apos;s serial port (on Debian: the dialout group).
The usual Qt options (-platform, -style...) are accepted as well.</source>
        <translation>Lädt die Firmware eines Handfunkgeräts über ein serielles Kabel neu, mit dem in
dieses Programm eingebauten Firmware-Satz, und liest die Versionen des Funkgeräts.

Einstellungen: ~/.config/Brantwick/brantwick.ini, vor /etc/xdg/Brantwick/brantwick.ini.
Der Benutzer braucht Zugriff auf die serielle Schnittstelle des Kabels (unter Debian:
die Gruppe dialout). Die üblichen Qt-Optionen (-platform, -style...) gelten ebenfalls.</translation>
    </message>
    <message>
        <location line="+26"/>
        <source>Opens the bench, for several radios at once, instead of the window for one radio.</source>
        <translation>Öffnet die Werkbank für mehrere Funkgeräte zugleich statt des Fensters für ein Funkgerät.</translation>
    </message>
    <message>
        <location line="+70"/>
        <source>unexpected argument %1</source>
        <translation>unerwartetes Argument %1</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Try &apos;brantwick --help&apos;.</source>
        <translation>Siehe &apos;brantwick --help&apos;.</translation>
    </message>
</context>
<context>
    <name>brantwick-cli</name>
    <message>
        <location filename="../cli/main.cpp" line="+42"/>
        <source>Updates a radio with the firmware set built into this program, or reads
its versions, over a serial port.

Commands:
  ports     every port COM1-COM64, its device, its slot (the adapter&apos;s USB
            path, or its name under [Slots]), and whether it can be opened;
            a slot whose recent updates fail or need resends clearly more
            often than the station&apos;s other slots is flagged (--present: only
            the ports whose device exists)
  doctor    checks each port (--port, else every present one) for what the
            host does to it: holders, permission, ModemManager, brltty, USB
            autosuspend, latency timer; each finding with its fix
  info      the embedded firmware set: target radio, upgrade type, label and
            digest, and each image&apos;s size and SHA-256, checked against the
            digests the set carries
  versions  the radio&apos;s version information (needs --port)
  update    a whole update with the embedded set (needs --port; --boot picks
            the boot images of a set that carries both)
            Both take several --port: every radio at once, each in its own
            process; --json then prints one object with each radio&apos;s result
            under &quot;results&quot;
  history   the updates and readouts recorded on this station, newest first
            (--serial, --since, --outcome, --kind and --limit choose; --json or
            --csv for machines; --depot reads every station's, from the depot)
  radios    one row per radio the history knows: the firmware its last
            successful update sent, when, where and by whom, its last reading,
            and whether an update since did not finish (--needs-update: only
            those; --serial, --depot, --json and --csv as for history)
  depot init
            makes or migrates the depot's schema and its roles brantwick_station
            and brantwick_reader (--database URI, as the depot's owner)

The factory password is the first line of standard input (without echo on a
terminal) or of --password-file; one LF or CR LF ending it is dropped. Progress
goes to standard error; results to standard output.

With several ports the exit code is 0 when every radio succeeded, else the
code of the most serious failure among them, in this order: %1 (a radio that may be half-written first).</source>
        <translation>Aktualisiert ein Funkgerät mit dem in dieses Programm eingebauten Firmware-Satz
oder liest seine Versionen, über eine serielle Schnittstelle.

Befehle:
  ports     jeder Port COM1-COM64, sein Gerät, sein Steckplatz (der USB-Pfad
            des Adapters oder sein Name unter [Slots]) und ob er sich öffnen
            lässt; ein Steckplatz, dessen letzte Updates deutlich öfter als die
            der anderen Steckplätze des Arbeitsplatzes fehlschlagen oder
            Wiederholungen brauchen, wird markiert (--present: nur die Ports,
            deren Gerät existiert)
  doctor    prüft jeden Port (--port, sonst jeden vorhandenen) auf das, was
            der Rechner ihm antut: Halter, Rechte, ModemManager, brltty,
            USB-Autosuspend, Latenz-Timer; jeder Befund mit seiner Abhilfe
  info      der eingebettete Firmware-Satz: Zielfunkgerät, Update-Art, Kennung
            und Prüfsumme, dazu Größe und SHA-256 jedes Images, geprüft gegen
            die Prüfsummen, die der Satz mitführt
  versions  die Versionsinformationen des Funkgeräts (braucht --port)
  update    ein vollständiges Update mit dem eingebetteten Satz (braucht
            --port; --boot wählt die Boot-Images eines Satzes, der beide hat)
            Beide nehmen mehrere --port: alle Funkgeräte zugleich, jedes in
            einem eigenen Prozess; --json schreibt dann ein Objekt mit dem
            Ergebnis jedes Funkgeräts unter &quot;results&quot;
  history   die an diesem Arbeitsplatz aufgezeichneten Updates und Auslesungen,
            neueste zuerst (Auswahl mit --serial, --since, --outcome, --kind
            und --limit; --json oder --csv für Maschinen; --depot liest die
            aller Arbeitsplätze aus dem Depot)
  radios    eine Zeile je Funkgerät, das die Historie kennt: die Firmware, die
            sein letztes erfolgreiches Update sandte, wann, wo und von wem,
            seine letzte Auslesung und ob ein Update seitdem nicht fertig wurde
            (--needs-update: nur diese; --serial, --depot, --json und --csv wie
            bei history)
  depot init
            legt das Schema des Depots und seine Rollen brantwick_station und
            brantwick_reader an oder bringt sie auf den neuesten Stand
            (--database URI, als Eigentümer des Depots)

Das Werkspasswort ist die erste Zeile der Standardeingabe (ohne Echo auf einem
Terminal) oder von --password-file; ein abschließendes LF oder CR LF entfällt.
Fortschritt geht auf die Standardfehlerausgabe, Ergebnisse auf die Standardausgabe.

Bei mehreren Ports ist der Exit-Code 0, wenn jedes Funkgerät erfolgreich war,
sonst der Code des schwersten Fehlers unter ihnen, in dieser Reihenfolge: %1 (ein womöglich halb beschriebenes Funkgerät zuerst).</translation>
    </message>
    <message>
        <location line="+75"/>
        <source>Try &apos;brantwick-cli --help&apos;.</source>
        <translation>Siehe &apos;brantwick-cli --help&apos;.</translation>
    </message>
    <message>
        <location line="+41"/>
        <source>available</source>
        <translation>verfügbar</translation>
    </message>
    <message>
        <location line="+51"/>
        <source>Series:</source>
        <translation>Serie:</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Platform:</source>
        <translation>Plattform:</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Branch:</source>
        <translation>Zweig:</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Upgrade type:</source>
        <translation>Update-Art:</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Boot version:</source>
        <translation>Boot-Version:</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Label:</source>
        <translation>Bezeichnung:</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>SHA-256:</source>
        <translation>SHA-256:</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Target radio</source>
        <translation>Zielfunkgerät</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Firmware set</source>
        <translation>Firmware-Satz</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>none</source>
        <translation>keine</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Images</source>
        <translation>Images</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>%1 parts</source>
        <translation>%1 Teile</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>%1 part</source>
        <translation>%1 Teil</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>%1 bytes</source>
        <translation>%1 Bytes</translation>
    </message>
    <message>
        <location line="+29"/>
        <source>The embedded %1 %2 lacks %3 of its %4 parts.</source>
        <translation>Dem eingebetteten Image %1 %2 fehlen %3 seiner %4 Teile.</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>The set&apos;s identity does not match the images: %1.</source>
        <translation>Die Identität des Satzes passt nicht zu den Images: %1.</translation>
    </message>
    <message>
        <location line="+75"/>
        <source>the update log cannot be written: %1</source>
        <translation>das Update-Protokoll kann nicht geschrieben werden: %1</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>the update history: %1</source>
        <translation>der Update-Verlauf: %1</translation>
    </message>
    <message>
        <location line="+21"/>
        <source>the wire trace cannot be written: %1</source>
        <translation>der Leitungsmitschnitt kann nicht geschrieben werden: %1</translation>
    </message>
    <message>
        <location line="+87"/>
        <source>Show this help and exit.</source>
        <translation>Diese Hilfe zeigen und beenden.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Show the version and exit.</source>
        <translation>Die Version zeigen und beenden.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>The port: COM1-COM64 or a device path.</source>
        <translation>Der Port: COM1-COM64 oder ein Gerätepfad.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>update: the boot images of a set that carries both.</source>
        <translation>update: die Boot-Images eines Satzes, der beide enthält.</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>update: read the password from FILE, not standard input.</source>
        <translation>update: das Passwort aus FILE lesen statt aus der Standardeingabe.</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Print one JSON result object on standard output.</source>
        <translation>Ein JSON-Ergebnisobjekt auf die Standardausgabe schreiben.</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>versions, update: print each event as one JSON line on standard output, the result last (for programs that drive several radios).</source>
        <translation>versions, update: jedes Ereignis als eine JSON-Zeile auf die Standardausgabe schreiben, das Ergebnis zuletzt (für Programme, die mehrere Funkgeräte steuern).</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Use only this settings file (for tests and administrators); the default is the user&apos;s settings over the system-wide ones.</source>
        <translation>Nur diese Einstellungsdatei verwenden (für Tests und Administratoren); sonst gelten die Einstellungen des Benutzers vor den systemweiten.</translation>
    </message>
        <message>
        <location line="+4"/>
        <source>history: records from DATE (ISO 8601) on.</source>
        <translation>history: Einträge ab DATE (ISO 8601).</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>history: records that ended so.</source>
        <translation>history: Einträge mit diesem Ergebnis.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>history: the newest N records.</source>
        <translation>history: die neuesten N Einträge.</translation>
    </message>
            <message>
        <location line="+27"/>
        <source>no command given</source>
        <translation>kein Befehl angegeben</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>one command at a time</source>
        <translation>nur ein Befehl auf einmal</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>unknown command %1</source>
        <translation>unbekannter Befehl %1</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>%1 needs --port</source>
        <translation>%1 braucht --port</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>--port is for versions and update</source>
        <translation>--port gilt nur für versions und update</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>--events is for versions and update</source>
        <translation>--events gilt für versions und update</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>--json or --events, not both</source>
        <translation>--json oder --events, nicht beides</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>--boot and --password-file are for update</source>
        <translation>--boot und --password-file gelten nur für update</translation>
    </message>
        <message>
        <location line="+11"/>
        <source>--json or --csv, not both</source>
        <translation>--json oder --csv, nicht beides</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>--limit takes a positive number, not %1</source>
        <translation>--limit erwartet eine positive Zahl, nicht %1</translation>
    </message>
    <message>
        <location line="-25"/>
        <source>--%1 is given more than once</source>
        <translation>--%1 ist mehr als einmal angegeben</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>no outcome is called %1; --outcome takes %2</source>
        <translation>kein Ergebnis heißt %1; --outcome erwartet %2</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>--since takes an ISO 8601 date or date and time, not %1</source>
        <translation>--since erwartet ein Datum oder ein Datum mit Uhrzeit nach ISO 8601, nicht %1</translation>
    </message>
    <message>
        <location line="+21"/>
        <source>--port takes COM1-COM64 or an absolute device path, not %1</source>
        <translation>--port erwartet COM1-COM64 oder einen absoluten Gerätepfad, nicht %1</translation>
    </message>
    <message>
        <location line="+19"/>
        <source>%1 and %2 are the same port</source>
        <translation>%1 und %2 sind derselbe Port</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>--events takes one --port</source>
        <translation>--events nimmt einen --port</translation>
    </message>
<message>
        <source>history, radios: records of this serial number, or of those holding this part of one (dashes and case do not matter).</source>
        <translation>history, radios: Einträge dieser Seriennummer oder der Seriennummern, die diesen Teil enthalten (Bindestriche und Groß-/Kleinschreibung zählen nicht).</translation>
    </message>
    <message>
        <source>history, radios: CSV with a header row.</source>
        <translation>history, radios: CSV mit Kopfzeile.</translation>
    </message>
    <message>
        <source>--%1 is for %2</source>
        <translation>--%1 gilt nur für %2</translation>
    </message>
    <message>
        <source>ports, info, versions, update, history, radios or depot init.</source>
        <translation>ports, info, versions, update, history, radios oder depot init.</translation>
    </message>
    <message>
        <source>history: update or readout records only.</source>
        <translation>history: nur Updates oder nur Auslesungen.</translation>
    </message>
    <message>
        <source>--kind takes update or readout, not %1</source>
        <translation>--kind nimmt update oder readout, nicht %1</translation>
    </message>
    <message>
        <source>history, radios: read the depot (every station&apos;s records).</source>
        <translation>history, radios: das Depot lesen (die Einträge aller Arbeitsplätze).</translation>
    </message>
    <message>
        <source>radios: only those whose last update did not finish.</source>
        <translation>radios: nur die, deren letztes Update nicht fertig wurde.</translation>
    </message>
    <message>
        <source>depot init: the depot&apos;s postgresql:// URI, as its owner.</source>
        <translation>depot init: die postgresql://-URI des Depots, als sein Eigentümer.</translation>
    </message>
    <message>
        <source>depot takes init</source>
        <translation>depot nimmt init</translation>
    </message>
    <message>
        <source>depot init needs --database</source>
        <translation>depot init braucht --database</translation>
    </message>
    <message>
        <source>history: the latest update of the radio --serial names, as a one-page PDF report for its owner, written to FILE.</source>
        <translation>history: das letzte Update des Funkgeräts, das --serial nennt, als einseitiger PDF-Bericht für seinen Besitzer, nach FILE geschrieben.</translation>
    </message>
    <message>
        <source>--report takes no --%1</source>
        <translation>--report nimmt kein --%1</translation>
    </message>
    <message>
        <source>--report needs --serial with the radio&apos;s whole serial number (16 hex digits)</source>
        <translation>--report braucht --serial mit der ganzen Seriennummer des Funkgeräts (16 Hex-Ziffern)</translation>
    </message>
    <message>
        <source>Wrote the report on the update of %1 (%2) to %3.</source>
        <translation>Bericht über das Update von %1 (%2) nach %3 geschrieben.</translation>
    </message>
    <message>
        <source>%1 failed</source>
        <translation>%1 fehlgeschlagen</translation>
    </message>
    <message>
        <source>%1 stopped</source>
        <translation>%1 angehalten</translation>
    </message>
    <message>
        <source>%1 running</source>
        <translation>%1 laufend</translation>
    </message>
    <message>
        <source>%1 done</source>
        <translation>%1 fertig</translation>
    </message>
    <message>
        <source>… and %1 more: %2</source>
        <translation>… und %1 weitere: %2</translation>
    </message>
    <message>
        <source>driver %1</source>
        <translation>Treiber %1</translation>
    </message>
    <message>
        <source>USB %1</source>
        <translation>USB %1</translation>
    </message>
    <message>
        <source>Fix: %1</source>
        <translation>Abhilfe: %1</translation>
    </message>
    <message>
        <source>no problems found</source>
        <translation>keine Probleme gefunden</translation>
    </message>
    <message>
        <source>no port is present</source>
        <translation>kein Anschluss vorhanden</translation>
    </message>
    <message>
        <source>--port is for versions, update and doctor</source>
        <translation>--port gilt für versions, update und doctor</translation>
    </message>
    <message>
        <source>versions: leave no record in the history or the update log (the hands-free bench&apos;s polls of idle slots).</source>
        <translation>versions: keinen Eintrag im Update-Verlauf und im Update-Protokoll hinterlassen (die Abfragen freier Ports durch die Werkbank im Selbstlauf).</translation>
    </message>
    <message>
        <source>--unrecorded is for versions</source>
        <translation>--unrecorded gilt nur für versions</translation>
    </message>
    <message>
        <source>ports: only the ports whose device exists.</source>
        <translation>ports: nur die Ports, deren Gerät existiert.</translation>
    </message>
    <message>
        <source>the slots&apos; health is not known: %1</source>
        <translation>der Zustand der Steckplätze ist nicht bekannt: %1</translation>
    </message>
    </context>
<context>
    <name>UpdateReport</name>
    <message>
        <source>Still running when this report was made</source>
        <translation>Lief noch, als dieser Bericht erstellt wurde</translation>
    </message>
        <message>
        <source>Updated successfully</source>
        <translation>Erfolgreich aktualisiert</translation>
    </message>
    <message>
        <source>Not updated: no password was given</source>
        <translation>Nicht aktualisiert: Es wurde kein Passwort angegeben</translation>
    </message>
    <message>
        <source>Not updated: the password was wrong</source>
        <translation>Nicht aktualisiert: Das Passwort war falsch</translation>
    </message>
    <message>
        <source>Not updated: the settings could not be used</source>
        <translation>Nicht aktualisiert: Die Einstellungen waren nicht verwendbar</translation>
    </message>
    <message>
        <source>Not updated: the firmware could not be read or sent</source>
        <translation>Nicht aktualisiert: Die Firmware konnte nicht gelesen oder gesendet werden</translation>
    </message>
    <message>
        <source>Not updated: the port could not be used</source>
        <translation>Nicht aktualisiert: Der Port war nicht verwendbar</translation>
    </message>
    <message>
        <source>Not updated: the radio did not answer</source>
        <translation>Nicht aktualisiert: Das Funkgerät hat nicht geantwortet</translation>
    </message>
    <message>
        <source>Not updated: the firmware is not for this radio</source>
        <translation>Nicht aktualisiert: Die Firmware ist nicht für dieses Funkgerät</translation>
    </message>
            <message>
        <source>Not updated: another update was running</source>
        <translation>Nicht aktualisiert: Ein anderes Update lief bereits</translation>
    </message>
        <message>
        <source>Not updated: an unexpected error</source>
        <translation>Nicht aktualisiert: ein unerwarteter Fehler</translation>
    </message>
    <message>
        <source>d MMMM yyyy, HH:mm:ss</source>
        <translation>d. MMMM yyyy, HH:mm:ss</translation>
    </message>
    <message>
        <source>%1 s</source>
        <translation>%1 s</translation>
    </message>
    <message>
        <source>%1 min %2 s</source>
        <translation>%1 min %2 s</translation>
    </message>
    <message>
        <source>Before the update</source>
        <translation>Vor dem Update</translation>
    </message>
    <message>
        <source>After the update</source>
        <translation>Nach dem Update</translation>
    </message>
    <message>
        <source>Made with Brantwick</source>
        <translation>Erstellt mit Brantwick</translation>
    </message>
    <message>
        <source>Made with Brantwick from record %1</source>
        <translation>Erstellt mit Brantwick aus Eintrag %1</translation>
    </message>
    <message>
        <source>Firmware Update Report</source>
        <translation>Bericht zum Firmware-Update</translation>
    </message>
    <message>
        <source>Radio serial number</source>
        <translation>Seriennummer des Funkgeräts</translation>
    </message>
    <message>
        <source>Date and time</source>
        <translation>Datum und Uhrzeit</translation>
    </message>
    <message>
        <source>Duration</source>
        <translation>Dauer</translation>
    </message>
    <message>
        <source>Outcome</source>
        <translation>Ergebnis</translation>
    </message>
    <message>
        <source>Message</source>
        <translation>Meldung</translation>
    </message>
    <message>
        <source>Firmware</source>
        <translation>Firmware</translation>
    </message>
    <message>
        <source>Label</source>
        <translation>Bezeichnung</translation>
    </message>
    <message>
        <source>Set SHA-256</source>
        <translation>SHA-256 des Satzes</translation>
    </message>
    <message>
        <source>Radio versions</source>
        <translation>Versionen des Funkgeräts</translation>
    </message>
    <message>
        <source>The radio&apos;s versions were not read.</source>
        <translation>Die Versionen des Funkgeräts wurden nicht gelesen.</translation>
    </message>
    <message>
        <source>After the update: %1</source>
        <translation>Nach dem Update: %1</translation>
    </message>
    <message>
        <source>Done by</source>
        <translation>Durchgeführt von</translation>
    </message>
    <message>
        <source>Technician</source>
        <translation>Techniker</translation>
    </message>
    <message>
        <source>Station</source>
        <translation>Arbeitsplatz</translation>
    </message>
    <message>
        <source>Cut short: the program ended before the update did.</source>
        <translation>Abgebrochen: Das Programm endete vor dem Update.</translation>
    </message>
    <message>
        <source>Failed: the firmware did not arrive intact.</source>
        <translation>Fehlgeschlagen: Die Firmware kam nicht fehlerfrei an.</translation>
    </message>
    <message>
        <source>Stopped before its end.</source>
        <translation>Vor dem Ende angehalten.</translation>
    </message>
    <message>
        <source>Failed: the cable or the radio was disconnected.</source>
        <translation>Fehlgeschlagen: Kabel oder Funkgerät wurde getrennt.</translation>
    </message>
    <message>
        <source>Failed: the firmware could not be read or sent whole.</source>
        <translation>Fehlgeschlagen: Die Firmware konnte nicht vollständig gelesen oder gesendet werden.</translation>
    </message>
    <message>
        <source>Failed: the radio stopped answering.</source>
        <translation>Fehlgeschlagen: Das Funkgerät antwortete nicht mehr.</translation>
    </message>
    <message>
        <source>Failed: an unexpected error.</source>
        <translation>Fehlgeschlagen: ein unerwarteter Fehler.</translation>
    </message>
    <message>
        <source>The radio may be left without working firmware: update it again before it is used.</source>
        <translation>Das Funkgerät hat möglicherweise keine funktionsfähige Firmware mehr: Aktualisieren Sie es erneut, bevor es benutzt wird.</translation>
    </message>
    <message>
        <source>The radio&apos;s firmware was not changed.</source>
        <translation>Die Firmware des Funkgeräts wurde nicht verändert.</translation>
    </message>
</context>
<context>
    <name>TPortDoctorDialog</name>
<message>
        <source>Check Port %1</source>
        <translation>Port %1 prüfen</translation>
    </message>
    <message>
        <source>Check &amp;Again</source>
        <translation>&amp;Erneut prüfen</translation>
    </message>
    <message>
        <source>Checking %1 (%2)...</source>
        <translation>%1 (%2) wird geprüft...</translation>
    </message>
    <message>
        <source>The checks of %1 failed: %2</source>
        <translation>Die Prüfung von %1 ist gescheitert: %2</translation>
    </message>
    <message>
        <source>Fix: %1</source>
        <translation>Abhilfe: %1</translation>
    </message>
    <message>
        <source>driver %1</source>
        <translation>Treiber %1</translation>
    </message>
    <message>
        <source>USB %1</source>
        <translation>USB %1</translation>
    </message>
    <message>
        <source>No problems found.</source>
        <translation>Keine Probleme gefunden.</translation>
    </message>
    <message>
        <source>&amp;Check Port...</source>
        <translation>Port &amp;prüfen...</translation>
    </message>
</context>
<context>
    <name>TWindowMenus</name>
<message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Ansicht</translation>
    </message>
    <message>
        <source>Hi&amp;story</source>
        <translation>&amp;Verlauf</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>&amp;Bench</source>
        <translation>&amp;Werkbank</translation>
    </message>
    <message>
        <source>&amp;Update History...</source>
        <translation>&amp;Update-Verlauf...</translation>
    </message>
    <message>
        <source>&amp;Radios...</source>
        <translation>&amp;Funkgeräte...</translation>
    </message>
    <message>
        <source>Show Update &amp;Log</source>
        <translation>Update-&amp;Protokoll anzeigen</translation>
    </message>
    <message>
        <source>&amp;About</source>
        <translation>&amp;Über</translation>
    </message>
    </context>
</TS>
